// The file watch on Win32: a thread reads the folder's changes with
// ReadDirectoryChangesW and tells the UI thread of those to the file's
// name; a save in place (writes), a save by rename (a new name over the
// file), a deletion and a new file all come as changes to that name. The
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

class TFileWatch {
public:
    TFileWatch(TFileWatcher& Owner, const std::string& FileName)
        : owner_(Owner)
    {
        const std::filesystem::path path = std::filesystem::absolute(FilePath(FileName));
        name_ = path.filename().wstring();
        folder_ = ::CreateFileW(path.parent_path().c_str(), FILE_LIST_DIRECTORY,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (folder_ != INVALID_HANDLE_VALUE)
            reader_ = std::thread([this] { ReadChanges(); });
    }

    ~TFileWatch()
    {
        *alive_ = false;
        stopping_ = true;
        if (folder_ != INVALID_HANDLE_VALUE) {
            ::CancelIoEx(folder_, nullptr);
            if (reader_.joinable())
                reader_.join();
            ::CloseHandle(folder_);
        }
        KillWindowTimer(SettleId());
        KillWindowTimer(RetryId());
    }

    // As after a change: OnChange again now, and retried for RetryTime.
    void Retry() { Changed(); }

private:
    UINT_PTR SettleId() const { return reinterpret_cast<UINT_PTR>(this); }
    UINT_PTR RetryId() const { return reinterpret_cast<UINT_PTR>(this) + 1; }

    // On the reader thread, until the watch goes.
    void ReadChanges()
    {
        std::vector<DWORD> buffer(16384); // DWORD-aligned, as the call needs
        while (!stopping_) {
            DWORD got = 0;
            const BOOL read = ::ReadDirectoryChangesW(folder_, buffer.data(), DWORD(buffer.size() * sizeof(DWORD)), FALSE,
                FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE
                    | FILE_NOTIFY_CHANGE_CREATION,
                &got, nullptr, nullptr);
            if (!read || stopping_)
                return;
            bool ours = got == 0; // an overflow: anything may have changed
            for (auto* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer.data()); got != 0 && entry;) {
                if (SameName(std::wstring(entry->FileName, entry->FileNameLength / sizeof(wchar_t)), name_))
                    ours = true;
                entry = entry->NextEntryOffset
                    ? reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(reinterpret_cast<const char*>(entry) + entry->NextEntryOffset)
                    : nullptr;
            }
            if (ours)
                PostToUiThread([this, alive = alive_] {
                    if (*alive)
                        Changed();
                });
        }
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
        if (reporting_ || !Application || Application->ReportedSince(reportsAtChange_, Message))
            return;
        reporting_ = true;
        Application->HandleException(&owner_);
        reporting_ = false;
    }

    TFileWatcher& owner_;
    std::wstring name_;
    HANDLE folder_ = INVALID_HANDLE_VALUE;
    std::thread reader_;
    std::atomic<bool> stopping_ { false };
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
