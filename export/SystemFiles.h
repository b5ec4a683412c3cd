#pragma once
// The few file operations the outputs need that the C++ library leaves to
// each system: making a file or folder under a fresh name, opening a file
// by a name in any script, and giving a file a name that may be taken.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

// The name as the user reads it, in UTF-8, for messages.
std::string ShownName(const std::filesystem::path& Path);

// Makes a new empty file (or folder) named Folder/PrefixXXXXXX, XXXXXX six
// random letters and digits, with the permissions new files get; never
// reuses a name that is there. Returns its path, or an empty one with Error.
std::filesystem::path MakeUniqueFile(const std::filesystem::path& Folder, const std::string& Prefix, std::error_code& Error);
std::filesystem::path MakeUniqueFolder(const std::filesystem::path& Folder, const std::string& Prefix, std::error_code& Error);

// fopen with Mode ("wb", "rb") for a name in any script. Sets errno on failure.
std::FILE* OpenFile(const std::filesystem::path& Path, const char* Mode);

// A file descriptor open for writing Path from its start, for libraries that
// take one (giflib); -1 with errno on failure.
int OpenForWriting(const std::filesystem::path& Path);

// Gives From the name To in one step, replacing a file there (on Windows by
// MoveFileExW with MOVEFILE_REPLACE_EXISTING).
void ReplaceName(const std::filesystem::path& From, const std::filesystem::path& To, std::error_code& Error);

// Why the file at Path cannot be replaced, or empty when it can (or is not
// there). On Windows: it is read-only, or another program holds it open
// without letting it be deleted; elsewhere a name can always be replaced.
std::string WhyNotReplaceable(const std::filesystem::path& Path);

// Whether standard error is a terminal (a console on Windows).
bool StandardErrorIsATerminal();
