#pragma once
// Reading a whole file the user named, the same way on every system. Names
// are UTF-8 everywhere in the program; FilePath turns one into the system's
// own form (UTF-16 on Windows, the bytes as they are elsewhere).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

std::filesystem::path FilePath(const std::string& Utf8Name);
std::string Utf8Name(const std::filesystem::path& Path);

enum class TReadResult { Read, CannotOpen, TooLarge };

// Reads the file named into Bytes when it is a regular file of at most
// MaxBytes. A FIFO, a device or a folder under the name is CannotOpen, found
// without blocking, so that nothing a user names can hang the caller.
TReadResult ReadRegularFile(const std::string& FileName, std::int64_t MaxBytes, std::vector<std::uint8_t>& Bytes);
