// The file watch in a web page. The page's files live in memory, and only
// the page writes them (a file picked, dropped or typed), so a watch hears
// of a change when the page says so: kestrin_file_changed(path). The
// retries and the one report after RetryTime are the desktop's.
#include "TFileWatcher.h"

#include "TApplication.h"
#include "TForm.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <vector>

namespace {

std::vector<TFileWatch*> Watches;

std::string AbsoluteOf(const std::string& Path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(Path, error);
    return (error ? std::filesystem::path(Path) : absolute).lexically_normal().string();
}

} // namespace

class TFileWatch {
public:
    TFileWatch(TFileWatcher& Owner, const std::string& Path)
        : owner_(Owner)
        , path_(AbsoluteOf(Path))
    {
        Watches.push_back(this);
    }
    ~TFileWatch()
    {
        CancelAttempt();
        std::erase(Watches, this);
    }
    TFileWatch(const TFileWatch&) = delete;
    TFileWatch& operator=(const TFileWatch&) = delete;

    const std::string& Path() const { return path_; }

    // A change, or a retry asked for: OnChange at the next turn of the
    // page's loop, and retried for RetryTime while it throws.
    void Changed()
    {
        changedAt_ = Clock::now();
        changeValid_ = true;
        reportsAtChange_ = Application ? Application->ReportCount() : 0;
        Schedule(0);
    }

private:
    using Clock = std::chrono::steady_clock;

    void Schedule(double Milliseconds)
    {
        CancelAttempt();
        attempt_ = emscripten_set_timeout(&TFileWatch::Attempt, Milliseconds, this);
    }

    void CancelAttempt()
    {
        if (attempt_ != 0)
            emscripten_clear_timeout(attempt_);
        attempt_ = 0;
    }

    static void Attempt(void* Watch)
    {
        auto* watch = static_cast<TFileWatch*>(Watch);
        watch->attempt_ = 0;
        try {
            if (watch->owner_.OnChange)
                watch->owner_.OnChange(&watch->owner_);
        } catch (const std::exception& Error) {
            watch->Failed(Error.what());
        } catch (...) {
            watch->Failed("Unknown error");
        }
    }

    // Inside Attempt's catch block: retry, or report once and wait for the
    // next change.
    void Failed(const std::string& Message)
    {
        if (changeValid_ && Clock::now() - changedAt_ < TFileWatcher::RetryTime) {
            Schedule(double(TFileWatcher::RetryInterval.count()));
            return;
        }
        changeValid_ = false;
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
    std::string path_;
    Clock::time_point changedAt_ {};
    bool changeValid_ = false;
    int reportsAtChange_ = 0;
    bool reporting_ = false;
    long attempt_ = 0;
};

// The page wrote, replaced or removed the file at Path.
extern "C" EMSCRIPTEN_KEEPALIVE void kestrin_file_changed(const char* Path)
{
    const std::string changed = AbsoluteOf(Path);
    const std::vector<TFileWatch*> watches = Watches; // a handler may set another name
    for (TFileWatch* watch : watches)
        if (std::find(Watches.begin(), Watches.end(), watch) != Watches.end() && watch->Path() == changed)
            watch->Changed();
}

TFileWatcher::TFileWatcher(TForm* Owner)
{
    if (Owner)
        Owner->InsertComponent(this);
}

TFileWatcher::~TFileWatcher() = default;

void TFileWatcher::Retry()
{
    if (watch_)
        watch_->Changed();
}

void TFileWatcher::SetFileName(const std::string& FileName)
{
    fileName_ = FileName;
    watch_.reset();
    if (!FileName.empty())
        watch_ = std::make_unique<TFileWatch>(*this, FileName);
}
