#pragma once
// Runs a program to its end with its output captured, for command-line tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TProgramResult {
    int ExitStatus = -1; // -1 when it did not exit normally
    int Signal = 0; // the signal that ended it, if one did
    std::string Out, Err;
};

// Limits the program runs under, 0 for none: its address space, and the
// size of any file it writes (a larger write fails with EFBIG); a standard
// output on which every write fails (ENOSPC); a signal sent to it after a
// while, as a user's Ctrl+C.
struct TProgramLimits {
    std::uint64_t AddressSpaceBytes = 0;
    std::uint64_t FileSizeBytes = 0;
    bool FullOutput = false;
    int Signal = 0;
    int SignalAfterMs = 0;
};

TProgramResult RunProgram(const std::filesystem::path& Executable, const std::vector<std::string>& Arguments,
    const std::filesystem::path& Folder, const TProgramLimits& Limits = {});
