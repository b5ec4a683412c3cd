#pragma once
// Runs a program to its end with its output captured, for command-line tests.
#include <filesystem>
#include <string>
#include <vector>

struct TProgramResult {
    int ExitStatus = -1; // -1 when it did not exit normally
    std::string Out, Err;
};

TProgramResult RunProgram(const std::filesystem::path& Executable, const std::vector<std::string>& Arguments,
    const std::filesystem::path& Folder);
