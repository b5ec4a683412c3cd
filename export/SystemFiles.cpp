/*
 * Wraps the file calls that differ between Windows and POSIX, and looks after the temporary files
 * and folders of an export. New names come from MakeUnique, which adds OwnMark and six random
 * characters; a TInUse then holds what was made, and RemoveLeftovers in a later run deletes what
 * has such a name, is older than that run and is held by none. The shape of the names is therefore
 * shared: what MakeUnique writes, IsLeftoverName must recognise. Failures come back as error codes
 * or empty values, or are passed over, and the callers choose what to throw.
 */
#include "SystemFiles.h"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cctype>
#include <cerrno>
#include <random>
#include <utility>

namespace {

std::string RandomLetters()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The shift binds tighter than ^, so two 32-bit draws fill both halves of the seed. Each
    // thread has a generator of its own and needs no lock.
    static thread_local std::mt19937_64 random { std::random_device {}() ^ std::uint64_t(std::random_device {}()) << 32 };
    std::string text(6, 'a');
    // The - 1 leaves out the string's closing zero, so the index runs from 0 to 61.
    for (char& c : text)
        c = letters[random() % (sizeof letters - 1)];
    return text;
}

// Tries fresh names until Make says one was new; Make returns false with
// the reason, which is "exists" only for a name already there.
template <typename TMake>
std::filesystem::path MakeUnique(const std::filesystem::path& Folder, const std::string& Prefix, std::error_code& Error, TMake Make)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path path = Folder / (Prefix + std::string(OwnMark) + RandomLetters());
        Error.clear();
        if (Make(path, Error))
            return path;
        // Another name would not cure any other error, such as a folder that takes no new files;
        // it ends the search with its reason still in Error.
        if (Error != std::errc::file_exists)
            return {};
    }
    Error = std::make_error_code(std::errc::file_exists);
    return {};
}

// When this run started: what was left before it is no run's of now.
const std::filesystem::file_time_type RunStarted = std::filesystem::file_time_type::clock::now();

bool IsRandomPart(std::string_view Text)
{
    if (Text.size() != 6)
        return false;
    // Must accept whatever RandomLetters can produce. The cast is needed because isalnum is
    // undefined for negative values.
    for (const char c : Text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Whether Name is one of our temporary names: with OwnMark anywhere in the
// folder, or without it for Final's own name as older versions wrote it.
bool IsLeftoverName(std::string_view Name, const std::string& Final)
{
    constexpr std::string_view before = ".before";
    // TOutputFile::Commit sets the earlier file aside under the temporary name plus this suffix;
    // without the suffix both kinds pass the same test.
    if (Name.size() > before.size() && Name.substr(Name.size() - before.size()) == before)
        Name.remove_suffix(before.size());
    // Eight is the least that can match: the leading dot, one more character and the six random
    // ones.
    if (Name.size() < 8 || Name[0] != '.')
        return false;
    const std::string_view random = Name.substr(Name.size() - 6);
    if (!IsRandomPart(random))
        return false;
    const std::string_view rest = Name.substr(0, Name.size() - 6);
    // Where OwnMark would begin. For ".a.png." followed by the mark this is 7, and the character
    // before it is the dot at 6. Asking for mark > 1 makes that dot a different one from the
    // leading dot.
    const std::size_t mark = rest.size() >= OwnMark.size() ? rest.size() - OwnMark.size() : 0;
    if (rest.substr(mark) == OwnMark && mark > 1 && rest[mark - 1] == '.')
        return true;
    return !Final.empty() && rest == "." + Final + ".";
}

} // namespace

std::string ShownName(const std::filesystem::path& Path)
{
    // u8string gives UTF-8 on every platform, whatever the Windows code page; the bytes are copied
    // because char8_t strings do not convert to std::string.
    const std::u8string name = Path.u8string();
    return std::string(name.begin(), name.end());
}

std::filesystem::path MakeUniqueFile(const std::filesystem::path& Folder, const std::string& Prefix, std::error_code& Error)
{
    return MakeUnique(Folder, Prefix, Error, [](const std::filesystem::path& Path, std::error_code& Failed) {
#ifdef _WIN32
        // CREATE_NEW, like O_EXCL in the other branch, fails when the name exists, so a file that
        // is already there is neither opened nor emptied.
        const HANDLE file = ::CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD why = ::GetLastError();
            // Windows has two codes for a name already taken; both must become file_exists, or
            // MakeUnique would give up instead of trying another name.
            Failed = why == ERROR_FILE_EXISTS || why == ERROR_ALREADY_EXISTS ? std::make_error_code(std::errc::file_exists)
                                                                             : std::error_code(int(why), std::system_category());
            return false;
        }
        ::CloseHandle(file);
#else
        // 0666 under the umask: the permissions a new file gets.
        const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            Failed = std::error_code(errno, std::generic_category());
            return false;
        }
        ::close(fd);
#endif
        // The file is left empty and closed: it reserves the name, and the writer opens it again
        // by path.
        return true;
    });
}

std::filesystem::path MakeUniqueFolder(const std::filesystem::path& Folder, const std::string& Prefix, std::error_code& Error)
{
    return MakeUnique(Folder, Prefix, Error, [](const std::filesystem::path& Path, std::error_code& Failed) {
        if (std::filesystem::create_directory(Path, Failed))
            return true;
        // create_directory returns false with no error when the folder is already there. Without
        // this MakeUnique would stop and report success as its reason.
        if (!Failed)
            Failed = std::make_error_code(std::errc::file_exists);
        return false;
    });
}

std::FILE* OpenFile(const std::filesystem::path& Path, const char* Mode)
{
#ifdef _WIN32
    // Widens character by character, which is right for ASCII modes such as "wb".
    std::wstring mode(Mode, Mode + std::char_traits<char>::length(Mode));
    return ::_wfopen(Path.c_str(), mode.c_str());
#else
    return std::fopen(Path.c_str(), Mode);
#endif
}

int OpenForWriting(const std::filesystem::path& Path)
{
#ifdef _WIN32
    // Without _O_BINARY Windows would write every newline byte as two bytes and spoil image data.
    return ::_wopen(Path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    return ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
#endif
}

void ReplaceName(const std::filesystem::path& From, const std::filesystem::path& To, std::error_code& Error)
{
    Error.clear();
#ifdef _WIN32
    // The flag gives Windows what a POSIX rename does by itself: take a name that a file already
    // has.
    if (!::MoveFileExW(From.c_str(), To.c_str(), MOVEFILE_REPLACE_EXISTING))
        Error = std::error_code(int(::GetLastError()), std::system_category());
#else
    std::filesystem::rename(From, To, Error);
#endif
}

std::string WhyNotReplaceable(const std::filesystem::path& Path)
{
#ifdef _WIN32
    const DWORD attributes = ::GetFileAttributesW(Path.c_str());
    // Nothing there, or a folder, gives no reason here; TOutputFile tests for a folder itself.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return "it is read-only";
    // Replacing it deletes it: a program that holds it open without
    // allowing that keeps its name from being taken.
    const HANDLE file = ::CreateFileW(Path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Other errors give an empty reason and are left for the rename to report.
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION ? "another program has it open" : std::string();
    ::CloseHandle(file);
#else
    (void)Path;
#endif
    // A POSIX rename replaces a file even when it is open or read-only, so there is nothing to
    // test.
    return {};
}

bool StandardErrorIsATerminal()
{
#ifdef _WIN32
    return ::_isatty(::_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) == 1;
#endif
}

TInUse::TInUse(const std::filesystem::path& Path)
{
#ifdef _WIN32
    std::error_code unknown;
    // CreateFileW opens a folder only with this flag.
    const DWORD folder = std::filesystem::is_directory(Path, unknown) ? FILE_FLAG_BACKUP_SEMANTICS : 0;
    // FILE_SHARE_DELETE is left out on purpose: while the handle is open the path cannot be
    // renamed, which is how RemoveLeftovers tells that it is in use.
    const HANDLE handle = ::CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | folder, nullptr);
    handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
#else
    fd_ = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    // LOCK_NB keeps this from waiting. If another holds the lock, the object ends up holding
    // nothing and reports no error.
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
#endif
}

// The assignment calls Release first, which reads the member, so its default in the class has to
// be the empty value.
TInUse::TInUse(TInUse&& Other) noexcept
{
    *this = std::move(Other);
}

TInUse& TInUse::operator=(TInUse&& Other) noexcept
{
    // Without this test a move to itself would release the hold. The exchange empties Other, so
    // that the handle is closed once.
    if (this != &Other) {
        Release();
#ifdef _WIN32
        handle_ = std::exchange(Other.handle_, nullptr);
#else
        fd_ = std::exchange(Other.fd_, -1);
#endif
    }
    return *this;
}

void TInUse::Release() noexcept
{
#ifdef _WIN32
    if (handle_)
        ::CloseHandle(std::exchange(handle_, nullptr));
#else
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1)); // the lock goes with it
#endif
}

void RemoveLeftovers(const std::filesystem::path& Folder, const std::filesystem::path& Final)
{
    const std::string final = Final.empty() ? std::string() : ShownName(Final.filename());
    std::error_code failed;
    // An error on opening the folder or on moving to the next entry ends the sweep quietly; a
    // failed clean-up does not stop an export.
    for (std::filesystem::directory_iterator entry(Folder.empty() ? "." : Folder, failed), end; !failed && entry != end;
         entry.increment(failed)) {
        const std::filesystem::path path = entry->path();
        if (!IsLeftoverName(ShownName(path.filename()), final))
            continue;
        std::error_code ignored;
        const auto written = std::filesystem::last_write_time(path, ignored);
        // Also spares what a run has just made but not yet locked, if it was written after this
        // run started: between MakeUniqueFile and TInUse the lock alone would not show it.
        if (ignored || written >= RunStarted)
            continue;
#ifdef _WIN32
        // One that a run holds refuses to be renamed: what is renamed aside
        // is in use by none.
        std::filesystem::path gone = path;
        gone += L".gone";
        if (::MoveFileExW(path.c_str(), gone.c_str(), 0))
            std::filesystem::remove_all(gone, ignored);
#else
        // With O_NOFOLLOW a symbolic link of such a name fails to open and is left alone.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // The same lock that TInUse takes, so this fails while a run holds the path; it is kept
        // until the removal is done.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            std::filesystem::remove_all(path, ignored); // no run holds it
        ::close(fd);
#endif
    }
}

void KeepModeOf(const std::filesystem::path& From, const std::filesystem::path& To) noexcept
{
#ifdef _WIN32
    const DWORD attributes = ::GetFileAttributesW(From.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    // Read-only is not among the kept attributes. FILE_ATTRIBUTE_NORMAL is valid only by itself,
    // so it stands in when none is kept.
    const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
                                        | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    ::SetFileAttributesW(To.c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL);
#else
    struct stat from {};
    // The mask drops the file type and keeps the permission bits: 0100640 becomes 0640.
    if (::stat(From.c_str(), &from) == 0 && S_ISREG(from.st_mode))
        ::chmod(To.c_str(), from.st_mode & 07777);
#endif
}

void FlushToDisk(const std::filesystem::path& Path, std::error_code& Error)
{
    Error.clear();
#ifdef _WIN32
    // FlushFileBuffers needs a handle with write access, although nothing is written here.
    const HANDLE file = ::CreateFileW(Path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || !::FlushFileBuffers(file))
        Error = std::error_code(int(::GetLastError()), std::system_category());
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
#else
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    // The error is read before close, which may change errno.
    if (fd < 0 || ::fsync(fd) != 0)
        Error = std::error_code(errno, std::generic_category());
    if (fd >= 0)
        ::close(fd);
#endif
}

void FlushFolder(const std::filesystem::path& Folder) noexcept
{
#ifndef _WIN32
    // Syncing the folder makes a rename in it last through a crash. TOutputFile passes the parent
    // path, which is empty for a bare file name and then means the current folder.
    const int fd = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    (void)Folder;
#endif
}
