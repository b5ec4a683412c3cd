#include "TFileWatcher.h"

#include "TApplication.h"
#include "TForm.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <sys/stat.h>

#include <exception>

namespace {

// Notifications come in bursts (a save may truncate, write and close); one
// attempt follows a burst once it has been quiet this long.
constexpr int SettleMilliseconds = 30;

// What tells one version of a file from the next, when the notice came from
// its folder (where other files change too).
struct TFileIdentity {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified {};
    timespec Changed {};

    bool operator==(const TFileIdentity& Other) const
    {
        return Exists == Other.Exists && Device == Other.Device && Inode == Other.Inode && Size == Other.Size
            && Modified.tv_sec == Other.Modified.tv_sec && Modified.tv_nsec == Other.Modified.tv_nsec
            && Changed.tv_sec == Other.Changed.tv_sec && Changed.tv_nsec == Other.Changed.tv_nsec;
    }
};

TFileIdentity IdentityOf(const QString& Path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(Path).constData(), &info) != 0)
        return {};
    return { true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim };
}

} // namespace

// The Qt side: the file and its folder watched, and the retry clock.
class TFileWatch : public QObject {
public:
    TFileWatch(TFileWatcher& Owner, const QString& Path)
        : owner_(Owner)
        , path_(QFileInfo(Path).absoluteFilePath())
        , folder_(QFileInfo(path_).absolutePath())
        , identity_(IdentityOf(path_))
    {
        settle_.setSingleShot(true);
        settle_.setInterval(SettleMilliseconds);
        retry_.setSingleShot(true);
        retry_.setInterval(int(TFileWatcher::RetryInterval.count()));
        connect(&settle_, &QTimer::timeout, this, [this] { Attempt(); });
        connect(&retry_, &QTimer::timeout, this, [this] { Attempt(); });
        // The folder tells of a file renamed over ours, and of ours coming back.
        connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { FolderChanged(); });
        connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { Changed(); });
        // A folder that is not there (yet, or any more) is looked for again.
        lookAgain_.setInterval(LookAgainMilliseconds);
        connect(&lookAgain_, &QTimer::timeout, this, [this] { WatchFolder(); });
        WatchFolder();
        WatchFile();
    }

private:
public:
    // As after a change: OnChange again now, and retried for RetryTime.
    void Retry() { Changed(); }

private:
    // Watches the file the path names now. After a rename over it, the old
    // file may live on (a hard link, an editor's backup, a process holding
    // it open), and its watch would then never tell of later saves.
    void WatchFile()
    {
        const TFileIdentity now = IdentityOf(path_);
        const bool watching = watcher_.files().contains(path_);
        if (!now.Exists || (watching && now.Device == watched_.Device && now.Inode == watched_.Inode))
            return;
        if (watching)
            watcher_.removePath(path_);
        if (watcher_.addPath(path_))
            watched_ = now;
    }

    static constexpr int LookAgainMilliseconds = 250;

    // Watches the folder where it is there, and otherwise looks for it
    // again every LookAgainMilliseconds; once it is back, what it holds
    // now may be a change of the file.
    void WatchFolder()
    {
        if (watcher_.directories().contains(folder_))
            return;
        if (!QFileInfo(folder_).isDir() || !watcher_.addPath(folder_)) {
            lookAgain_.start();
            return;
        }
        lookAgain_.stop();
        FolderChanged();
    }

    void FolderChanged()
    {
        if (!watcher_.directories().contains(folder_))
            lookAgain_.start(); // the folder itself went
        const TFileIdentity now = IdentityOf(path_);
        if (now == identity_)
            return; // another file of the folder
        Changed();
    }

    void Changed()
    {
        identity_ = IdentityOf(path_);
        WatchFile(); // a rename over the file ends the watch on the old one
        sinceChange_.start();
        reportsAtChange_ = Application ? Application->ReportCount() : 0;
        retry_.stop();
        settle_.start();
    }

    void Attempt()
    {
        WatchFile();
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
        if (sinceChange_.isValid() && sinceChange_.elapsed() < TFileWatcher::RetryTime.count()) {
            retry_.start();
            return;
        }
        // Stayed bad: one report, then wait for the next change. A change seen
        // while the box is open tries again but stays quiet, and so does one
        // whose trouble someone else (a tick's reload) has reported already.
        sinceChange_.invalidate();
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
    QString path_, folder_;
    TFileIdentity identity_;
    TFileIdentity watched_; // the file the watch is on
    QFileSystemWatcher watcher_;
    QTimer settle_, retry_, lookAgain_;
    QElapsedTimer sinceChange_;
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
        watch_ = std::make_unique<TFileWatch>(*this, QString::fromStdString(FileName));
}
