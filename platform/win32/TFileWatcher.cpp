// The file watch on Win32: a thread reads the folder's changes with
// ReadDirectoryChangesW and tells the UI thread of those to the file's
// name (long or 8.3); a save in place (writes), a save by rename (a new
// name over the file), a deletion and a new file all come as changes to
// that name. Where the folder cannot be watched, the file is looked at. The
// retries are as on every system: OnChange again every RetryInterval until
// it stops throwing or RetryTime has passed since the last change.
#include "TFileWatcher.h"

#include "FileBytes.h"
#include "TApplication.h"
#include "TForm.h"
#include "Win32Window.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Notifications come in bursts (a save may truncate, write and close); one
// attempt follows a burst once it has been quiet this long.
constexpr UINT SettleMilliseconds = 30;

bool SameName(const std::wstring& A, const std::wstring& B)
{
    return ::CompareStringOrdinal(A.c_str(), int(A.size()), B.c_str(), int(B.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

// The file's size and time of last write, or none when it is not there: a
// change of either is a change of the file.
struct TFileStamp {
    bool There = false;
    ULONGLONG Size = 0, Written = 0;
    bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(const std::wstring& Path)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!::GetFileAttributesExW(Path.c_str(), GetFileExInfoStandard, &data))
        return {};
    return { true, ULONGLONG(data.nFileSizeHigh) << 32 | data.nFileSizeLow,
        ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime };
}

// The file's 8.3 short name, which some notifications carry instead of the
// long one; empty where it has none (or is not there).
std::wstring ShortNameOf(const std::wstring& Path)
{
    wchar_t shortPath[MAX_PATH * 4];
    const DWORD length = ::GetShortPathNameW(Path.c_str(), shortPath, DWORD(std::size(shortPath)));
    if (length == 0 || length >= std::size(shortPath))
        return {};
    return std::filesystem::path(std::wstring(shortPath, length)).filename().wstring();
}

class TFileWatch {
public:
    TFileWatch(TFileWatcher& Owner, const std::string& FileName)
        : owner_(Owner)
    {
        const std::filesystem::path path = std::filesystem::absolute(FilePath(FileName));
        path_ = path.wstring();
        folderPath_ = path.parent_path().wstring();
        name_ = path.filename().wstring();
        shortName_ = ShortNameOf(path_);
        stop_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // Always a reader: a folder that cannot be opened yet is tried again.
        reader_ = std::thread([this] { ReadChanges(); });
    }

    ~TFileWatch()
    {
        *alive_ = false;
        // The reader waits on the stop event beside its read, so that a stop
        // can never fall between two reads and leave it waiting for ever.
        ::SetEvent(stop_);
        if (reader_.joinable())
            reader_.join();
        ::CloseHandle(stop_);
        KillWindowTimer(SettleId());
        KillWindowTimer(RetryId());
    }

    // As after a change: OnChange again now, and retried for RetryTime.
    void Retry() { Changed(); }

private:
    // How often a folder that cannot be opened, or watched, is looked at again.
    static constexpr DWORD LookAgainMilliseconds = 250;

    UINT_PTR SettleId() const { return reinterpret_cast<UINT_PTR>(this); }
    UINT_PTR RetryId() const { return reinterpret_cast<UINT_PTR>(this) + 1; }

    bool Ours(const std::wstring& Name) const
    {
        return SameName(Name, name_) || (!shortName_.empty() && SameName(Name, shortName_));
    }

    void PostChanged()
    {
        PostToUiThread([this, alive = alive_] {
            if (*alive)
                Changed();
        });
    }

    // Waits Milliseconds, or less when the watch stops; false once it has.
    bool WaitUnlessStopped(DWORD Milliseconds) const { return ::WaitForSingleObject(stop_, Milliseconds) != WAIT_OBJECT_0; }

    // On the reader thread, until the watch goes. The folder's changes are
    // read as they come; where the folder cannot be opened (not there yet,
    // deleted and made again) or its changes cannot be read (a share that
    // does not give them), the file is looked at every LookAgainMilliseconds
    // instead and the folder tried again, so that the watch never ends.
    void ReadChanges()
    {
        std::vector<DWORD> buffer(16384); // DWORD-aligned, as the call needs
        OVERLAPPED overlapped {};
        overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE folder = INVALID_HANDLE_VALUE;
        TFileStamp stamp = StampOf(path_);
        const auto lookAtTheFile = [&] {
            const TFileStamp now = StampOf(path_);
            if (now != stamp) {
                stamp = now;
                PostChanged();
            }
        };
        while (::WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0) {
            if (folder == INVALID_HANDLE_VALUE) {
                folder = ::CreateFileW(folderPath_.c_str(), FILE_LIST_DIRECTORY,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
                if (folder == INVALID_HANDLE_VALUE) {
                    lookAtTheFile();
                    if (!WaitUnlessStopped(LookAgainMilliseconds))
                        break;
                    continue;
                }
                lookAtTheFile(); // what changed while the folder was not watched
            }
            ::ResetEvent(overlapped.hEvent);
            const BOOL reading = ::ReadDirectoryChangesW(folder, buffer.data(), DWORD(buffer.size() * sizeof(DWORD)), FALSE,
                FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE
                    | FILE_NOTIFY_CHANGE_CREATION,
                nullptr, &overlapped, nullptr);
            DWORD got = 0;
            bool read = false;
            if (reading) {
                const HANDLE events[] = { overlapped.hEvent, stop_ };
                if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
                    ::CancelIoEx(folder, &overlapped);
                    ::GetOverlappedResult(folder, &overlapped, &got, TRUE);
                    break;
                }
                read = ::GetOverlappedResult(folder, &overlapped, &got, FALSE) != FALSE;
            }
            if (!read) {
                // The folder went, or gives no changes: look at the file, and
                // open the folder again after a while.
                ::CloseHandle(std::exchange(folder, INVALID_HANDLE_VALUE));
                lookAtTheFile();
                if (!WaitUnlessStopped(LookAgainMilliseconds))
                    break;
                continue;
            }
            bool ours = got == 0; // an overflow: anything may have changed
            for (auto* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer.data()); got != 0 && entry;) {
                if (Ours(std::wstring(entry->FileName, entry->FileNameLength / sizeof(wchar_t))))
                    ours = true;
                entry = entry->NextEntryOffset
                    ? reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(reinterpret_cast<const char*>(entry) + entry->NextEntryOffset)
                    : nullptr;
            }
            if (ours) {
                stamp = StampOf(path_);
                if (const std::wstring now = ShortNameOf(path_); !now.empty())
                    shortName_ = now; // a new file under the name may have another
                PostChanged();
            }
        }
        if (folder != INVALID_HANDLE_VALUE)
            ::CloseHandle(folder);
        ::CloseHandle(overlapped.hEvent);
    }

    void Changed()
    {
        changedAt_ = ::GetTickCount64();
        reportsAtChange_ = Application ? Application->ReportCount() : 0;
        KillWindowTimer(RetryId());
        SetWindowTimer(SettleId(), SettleMilliseconds, [this] {
            KillWindowTimer(SettleId());
            Attempt();
        });
    }

    void Attempt()
    {
        try {
            if (owner_.OnChange)
                owner_.OnChange(&owner_);
        } catch (const std::exception& Error) {
            Failed(Error.what());
        } catch (...) {
            Failed("Unknown error");
        }
    }

    // Inside the catch block of Attempt: retry, or report the exception.
    void Failed(const std::string& Message)
    {
        if (changedAt_ != 0 && ::GetTickCount64() - changedAt_ < std::uint64_t(TFileWatcher::RetryTime.count())) {
            SetWindowTimer(RetryId(), UINT(TFileWatcher::RetryInterval.count()), [this] {
                KillWindowTimer(RetryId());
                Attempt();
            });
            return;
        }
        // Stayed bad: one report, then wait for the next change. A change seen
        // while the box is open tries again but stays quiet, and so does one
        // whose trouble someone else (a tick's reload) has reported already.
        changedAt_ = 0;
        if (reporting_ || !Application)
            return;
        if (owner_.OnGiveUp)
            owner_.OnGiveUp(&owner_);
        if (Application->ReportedSince(reportsAtChange_, Message))
            return;
        reporting_ = true;
        Application->HandleException(&owner_);
        reporting_ = false;
    }

    TFileWatcher& owner_;
    std::wstring path_, folderPath_, name_;
    std::wstring shortName_; // read and written by the reader thread only, after the start
    HANDLE stop_ = nullptr;
    std::thread reader_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::uint64_t changedAt_ = 0;
    int reportsAtChange_ = 0;
    bool reporting_ = false;
};

TFileWatcher::TFileWatcher(TForm* Owner)
{
    if (Owner)
        Owner->InsertComponent(this);
}

TFileWatcher::~TFileWatcher() = default;

void TFileWatcher::Retry()
{
    if (watch_)
        watch_->Retry();
}

void TFileWatcher::SetFileName(const std::string& FileName)
{
    fileName_ = FileName;
    watch_.reset();
    if (!FileName.empty())
        watch_ = std::make_unique<TFileWatch>(*this, FileName);
}
