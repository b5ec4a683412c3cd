/*
 * Puts one interface over the Windows and POSIX calls for creating, opening and renaming files.
 * MakeUniqueFile and MakeUniqueFolder share one retry loop and differ in the callable that tries
 * to create a single name. The makers and ReplaceName report failure through an error_code,
 * whereas the openers leave it in errno.
 */
#include "SystemFiles.h"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <random>

namespace {

std::string RandomLetters()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // One generator per thread, so no lock is needed. The shift binds tighter than the xor, so the
    // second draw fills the upper 32 bits of the seed.
    static thread_local std::mt19937_64 random { std::random_device {}() ^ std::uint64_t(std::random_device {}()) << 32 };
    std::string text(6, 'a');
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
        const std::filesystem::path path = Folder / (Prefix + RandomLetters());
        Error.clear();
        if (Make(path, Error))
            return path;
        // Another error, such as a missing parent folder, would meet every name alike, so only a
        // taken name is worth another try.
        if (Error != std::errc::file_exists)
            return {};
    }
    Error = std::make_error_code(std::errc::file_exists);
    return {};
}

} // namespace

std::string ShownName(const std::filesystem::path& Path)
{
    // u8string gives char8_t units, which are copied one by one into a plain string with the bytes
    // unchanged.
    const std::u8string name = Path.u8string();
    return std::string(name.begin(), name.end());
}

std::filesystem::path MakeUniqueFile(const std::filesystem::path& Folder, const std::string& Prefix, std::error_code& Error)
{
    return MakeUnique(Folder, Prefix, Error, [](const std::filesystem::path& Path, std::error_code& Failed) {
#ifdef _WIN32
        // CREATE_NEW checks and creates in one step, so no other process can take the name in
        // between.
        const HANDLE file = ::CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD why = ::GetLastError();
            // Both codes become file_exists, the one error on which MakeUnique goes on; others
            // keep their Windows number.
            Failed = why == ERROR_FILE_EXISTS || why == ERROR_ALREADY_EXISTS ? std::make_error_code(std::errc::file_exists)
                                                                             : std::error_code(int(why), std::system_category());
            return false;
        }
        ::CloseHandle(file);
#else
        // 0666 under the umask: the permissions a new file gets.
        const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Descriptor 0 is a valid result, so only negative values mean failure.
        if (fd < 0) {
            Failed = std::error_code(errno, std::generic_category());
            return false;
        }
        ::close(fd);
#endif
        return true;
    });
}

std::filesystem::path MakeUniqueFolder(const std::filesystem::path& Folder, const std::string& Prefix, std::error_code& Error)
{
    return MakeUnique(Folder, Prefix, Error, [](const std::filesystem::path& Path, std::error_code& Failed) {
        if (std::filesystem::create_directory(Path, Failed))
            return true;
        // create_directory returns false without an error when the folder is already there.
        // Setting file_exists makes the loop try another name instead of giving up.
        if (!Failed)
            Failed = std::make_error_code(std::errc::file_exists);
        return false;
    });
}

std::FILE* OpenFile(const std::filesystem::path& Path, const char* Mode)
{
#ifdef _WIN32
    // Widens the mode one character at a time, which suits plain ASCII modes such as "wb".
    std::wstring mode(Mode, Mode + std::char_traits<char>::length(Mode));
    return ::_wfopen(Path.c_str(), mode.c_str());
#else
    return std::fopen(Path.c_str(), Mode);
#endif
}

int OpenForWriting(const std::filesystem::path& Path)
{
#ifdef _WIN32
    // _O_BINARY keeps the runtime from turning each line feed into a carriage return and line
    // feed.
    return ::_wopen(Path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    return ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
#endif
}

void ReplaceName(const std::filesystem::path& From, const std::filesystem::path& To, std::error_code& Error)
{
    // The Windows branch touches Error only on failure, so an old value would otherwise look like
    // a new one. Neither branch copies data across volumes, so From and To must lie on the same
    // one.
    Error.clear();
#ifdef _WIN32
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
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return "it is read-only";
    // Replacing it deletes it: a program that holds it open without
    // allowing that keeps its name from being taken.
    const HANDLE file = ::CreateFileW(Path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a sharing violation is given a reason; if the probe fails otherwise, the answer is
    // empty, as for a missing file.
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION ? "another program has it open" : std::string();
    ::CloseHandle(file);
#else
    (void)Path;
#endif
    return {};
}

// _isatty may return any nonzero value for yes, while isatty returns exactly 1, hence the
// different comparisons.
bool StandardErrorIsATerminal()
{
#ifdef _WIN32
    return ::_isatty(::_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) == 1;
#endif
}
