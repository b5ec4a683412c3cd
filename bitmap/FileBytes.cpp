/*
 * Loads a whole disk file into a byte vector and converts names between UTF-8 strings and
 * filesystem paths. ReadRegularFile empties the caller's vector, lets the platform's ReadFileOnce
 * do the work, and empties it again on failure. Both variants go the same way: open, refuse what
 * is not a regular file, hold the size against the limit before allocating, then read until the
 * buffer is full or the file ends. A small owner object closes the handle or descriptor on every
 * return path.
 */
#include "FileBytes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

std::filesystem::path FilePath(const std::string& Utf8Name)
{
    // The char8_t string tells the path that the bytes are UTF-8; from plain chars Windows would
    // assume its own narrow encoding.
    return std::filesystem::path(std::u8string(Utf8Name.begin(), Utf8Name.end()));
}

std::string Utf8Name(const std::filesystem::path& Path)
{
    const std::u8string name = Path.u8string();
    return std::string(name.begin(), name.end());
}

namespace {

#ifdef _WIN32

class THandle {
public:
    explicit THandle(HANDLE Handle)
        : handle_(Handle)
    {
    }
    ~THandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

TReadResult ReadFileOnce(const std::string& FileName, std::int64_t MaxBytes, std::vector<std::uint8_t>& Bytes)
{
    // Shared for writing and deleting too: an editor saving the file meanwhile
    // must not be refused because the preview is reading it.
    THandle file(::CreateFileW(FilePath(FileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE || ::GetFileType(file.Get()) != FILE_TYPE_DISK)
        return TReadResult::CannotOpen;
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(file.Get(), &size))
        return TReadResult::CannotOpen;
    if (size.QuadPart > MaxBytes)
        return TReadResult::TooLarge;
    Bytes.resize(std::size_t(size.QuadPart));
    std::size_t done = 0;
    while (done < Bytes.size()) {
        DWORD got = 0;
        // ReadFile counts in a 32-bit DWORD, so one request is capped at 1 GiB: 2.5 GiB left takes
        // requests of 1, 1 and 0.5 GiB.
        const DWORD want = DWORD(std::min<std::size_t>(Bytes.size() - done, 1u << 30));
        if (!::ReadFile(file.Get(), Bytes.data() + done, want, &got, nullptr))
            return TReadResult::CannotOpen;
        if (got == 0)
            break; // the file shrank while we read it
        done += got;
    }
    Bytes.resize(done);
    return TReadResult::Read;
}

#else

class TFileDescriptor {
public:
    explicit TFileDescriptor(int Fd)
        : fd_(Fd)
    {
    }
    ~TFileDescriptor()
    {
        // Descriptor 0 is valid, so only a negative value, a failed open, is left alone.
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

TReadResult ReadFileOnce(const std::string& FileName, std::int64_t MaxBytes, std::vector<std::uint8_t>& Bytes)
{
    // Opening without blocking and checking for a regular file keeps a FIFO
    // or a device under the name from hanging the caller.
    TFileDescriptor file(::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return TReadResult::CannotOpen;
    if (std::int64_t(info.st_size) > MaxBytes)
        return TReadResult::TooLarge;
    Bytes.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    while (done < Bytes.size()) {
        // A read may deliver fewer bytes than asked for, so each one continues at done.
        const ssize_t got = ::read(file.Get(), Bytes.data() + done, Bytes.size() - done);
        if (got < 0)
            return TReadResult::CannotOpen;
        if (got == 0)
            break; // the file shrank while we read it
        done += std::size_t(got);
    }
    Bytes.resize(done);
    return TReadResult::Read;
}

#endif

} // namespace

TReadResult ReadRegularFile(const std::string& FileName, std::int64_t MaxBytes, std::vector<std::uint8_t>& Bytes)
{
    Bytes.clear();
    const TReadResult result = ReadFileOnce(FileName, MaxBytes, Bytes);
    // A read that fails midway leaves the vector at full size and partly filled; callers see it
    // empty instead.
    if (result != TReadResult::Read)
        Bytes.clear();
    return result;
}
