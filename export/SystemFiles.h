#pragma once
// The few file operations the outputs need that the C++ library leaves to
// each system: making a file or folder under a fresh name, opening a file
// by a name in any script, and giving a file a name that may be taken.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// The name as the user reads it, in UTF-8, for messages.
std::string ShownName(const std::filesystem::path& Path);

// What names the files and folders a run writes before they take their own
// names: Prefix, then OwnMark and six random letters and digits, so that a
// later run knows them for ours (".hero.gif.kestrin-a1B2c3").
constexpr std::string_view OwnMark = "kestrin-";

// Makes a new empty file (or folder) named Folder/Prefix OwnMark XXXXXX,
// with the permissions new files get; never reuses a name that is there.
// Returns its path, or an empty one with Error.
std::filesystem::path MakeUniqueFile(const std::filesystem::path& Folder, const std::string& Prefix, std::error_code& Error);
std::filesystem::path MakeUniqueFolder(const std::filesystem::path& Folder, const std::string& Prefix, std::error_code& Error);

// A mark that a temporary file or folder is in use, held while the object
// lives (and dropped by the system when the process dies, even by
// SIGKILL): a lock on it elsewhere, an open handle that refuses deletion on
// Windows. Release it before renaming the file on Windows.
class TInUse {
public:
    TInUse() = default;
    explicit TInUse(const std::filesystem::path& Path);
    ~TInUse() { Release(); }
    TInUse(TInUse&& Other) noexcept;
    TInUse& operator=(TInUse&& Other) noexcept;
    void Release() noexcept;

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// Takes away what runs that died before they could (a kill, a power cut)
// left in Folder under our temporary names: entries whose name carries
// OwnMark and six letters and digits (with ".before" after, an earlier
// file kept aside), or, of the file Final only, the six without OwnMark
// that older versions wrote; each older than this run and in use by none.
// Nothing else is touched, and a failure changes nothing.
void RemoveLeftovers(const std::filesystem::path& Folder, const std::filesystem::path& Final = {});

// Gives To the permission bits of From (on Windows its hidden, system and
// archive attributes), where From is a file. Never throws.
void KeepModeOf(const std::filesystem::path& From, const std::filesystem::path& To) noexcept;

// Writes what the system holds of the file at Path to its disk, so that a
// crash of the machine after the rename that follows cannot leave it empty.
void FlushToDisk(const std::filesystem::path& Path, std::error_code& Error);
// The same for the folder's entries (a rename in it); nothing on Windows.
void FlushFolder(const std::filesystem::path& Folder) noexcept;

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
