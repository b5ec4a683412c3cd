// Watching a file: saves in place and by rename, deletion and creation, the
// folder's other files, and the retries of a handler that says "not yet".
#include "BmpFile.h"
#include "QtWait.h"
#include "TApplication.h"
#include "TFileWatcher.h"
#include "TForm.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Points a file watcher at a file in a temporary folder, changes files there and runs the Qt event
// loop to see how often the handler is called. The handler counts each call in Calls and throws
// while Failing is set, which stands for a file that cannot be read yet. Trouble the watcher gives
// up on arrives through Application->OnException and is collected in Reports. Calls is never reset
// within a test, so the expected counts are running totals.
class FileWatch : public testing::Test {
protected:
    void SetUp() override
    {
        Application->OnException = [this](TObject* Sender, const std::string& Message) {
            Reports.push_back(Message);
            // Reports must name the watcher as their sender. A test that raises an error from
            // elsewhere has to install a handler of its own.
            EXPECT_EQ(Sender, Watcher);
        };
        Watcher = new TFileWatcher(&owner_);
        Watcher->OnChange = [this](TObject* Sender) {
            EXPECT_EQ(Sender, Watcher);
            // Counted before the throw, so failed tries count too; the retry tests depend on this.
            ++Calls;
            if (Failing)
                throw std::runtime_error("Bitmap image is not valid");
        };
    }
    // The handler captures this fixture, while Application is shared between tests, so it must not
    // stay installed after the fixture is gone.
    void TearDown() override { Application->OnException = nullptr; }

    std::filesystem::path File(const char* Name = "watched.png") const { return folder_.Path() / Name; }
    void Write(const std::filesystem::path& Path, const std::string& Text) const
    {
        WriteFile(Path, std::vector<std::uint8_t>(Text.begin(), Text.end()));
    }
    void Watch() { Watcher->SetFileName(File().string()); }
    bool CallsReach(int Count, int Milliseconds = 2000)
    {
        // Returns as soon as the count is reached and accepts more calls than asked for. Tests
        // that need an exact number run events a while longer and compare Calls themselves.
        return RunEventsUntil([&] { return Calls >= Count; }, Milliseconds);
    }

    TFileWatcher* Watcher = nullptr;
    int Calls = 0;
    bool Failing = false;
    std::vector<std::string> Reports;

private:
    TForm owner_;
    TTempDir folder_;
};

// After a rename over the file, the old file lives on under another name
// (here a hard link, as an editor's backup may be): the watch must move to
// the new file, or every later save in place goes unseen.
TEST_F(FileWatch, ASaveInPlaceAfterARenameOverAHardLinkedFileIsSeenWithinAQuarterSecond)
{
    Write(File(), "first");
    std::filesystem::create_hard_link(File(), File("backup.png"));
    Watch();
    Write(File("watched.png.tmp"), "second, renamed over it");
    std::filesystem::rename(File("watched.png.tmp"), File());
    EXPECT_TRUE(CallsReach(1));
    // Lets what the rename set off settle, so that it does not merge with the save that follows.
    RunEventsFor(200);
    Write(File(), "third, in place");
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(CallsReach(2, 1000)) << "the save in place was missed";
    // The wait above allows a full second, so this check is what fails when the call comes, but
    // late.
    EXPECT_LT(clock.elapsed(), 250);
}

TEST_F(FileWatch, SaveInPlaceAndByRenameEachCallOnce)
{
    Write(File(), "first");
    Watch();
    RunEventsFor(100);
    EXPECT_EQ(Calls, 0) << "nothing changed yet";

    Write(File(), "second, written in place");
    EXPECT_TRUE(CallsReach(1));
    // Writing in place can raise several notifications for one save. The extra time would let a
    // second call show itself.
    RunEventsFor(200);
    EXPECT_EQ(Calls, 1) << "one save, one call";

    Write(File("watched.png.tmp"), "third, renamed over it");
    std::filesystem::rename(File("watched.png.tmp"), File());
    EXPECT_TRUE(CallsReach(2));
    RunEventsFor(200);
    EXPECT_EQ(Calls, 2);

    // The rename ended the watch on the old file; the new one is watched.
    Write(File(), "fourth, in place again");
    EXPECT_TRUE(CallsReach(3));
    EXPECT_TRUE(Reports.empty());
}

TEST_F(FileWatch, OtherFilesOfTheFolderAreNoChange)
{
    Write(File(), "image");
    Watch();
    Write(File("other.png"), "another file");
    // This name begins with the watched one, so a comparison of only the start of the name would
    // take it for a change.
    Write(File("watched.png~"), "an editor's backup");
    std::filesystem::remove(File("other.png"));
    RunEventsFor(300);
    EXPECT_EQ(Calls, 0);
}

TEST_F(FileWatch, AFileThatAppearsLaterIsSeen)
{
    // The file does not exist yet, so the watch has to work from the folder until it appears.
    Watch();
    RunEventsFor(100);
    Write(File(), "now it is there");
    EXPECT_TRUE(CallsReach(1));
    std::filesystem::remove(File());
    EXPECT_TRUE(CallsReach(2)) << "a deleted file is a change too";
    Write(File(), "and back again");
    EXPECT_TRUE(CallsReach(3));
}

TEST_F(FileWatch, AHandlerThatSaysNotYetIsRetriedUntilItSucceeds)
{
    Write(File(), "image");
    Watch();
    Failing = true;
    Write(File(), "half written");
    // There was a single save, so calls beyond it come from retries.
    EXPECT_TRUE(CallsReach(3)) << "no retries";
    Failing = false;
    const int calls = Calls;
    EXPECT_TRUE(CallsReach(calls + 1));
    // Longer than the time a failing file is given, so a retry still pending would fall within it.
    RunEventsFor(2500);
    EXPECT_EQ(Calls, calls + 1) << "retries went on after a success";
    // The handler succeeded before the retry time ran out, so its earlier failures stay silent.
    EXPECT_TRUE(Reports.empty());
}

TEST_F(FileWatch, AFileThatStaysBadIsReportedOnceAfterTwoSeconds)
{
    Write(File(), "image");
    Watch();
    Failing = true;
    QElapsedTimer clock;
    clock.start();
    Write(File(), "damaged for good");
    EXPECT_TRUE(RunEventsUntil([&] { return !Reports.empty(); }, 10000));
    EXPECT_GE(clock.elapsed(), TFileWatcher::RetryTime.count()) << "reported before the file had its time";
    // A lower bound well under the number of intervals that fit, so that a slow machine does not
    // fail the test.
    EXPECT_GE(Calls, 10) << "tried every " << TFileWatcher::RetryInterval.count() << " ms";
    const int calls = Calls;
    RunEventsFor(1000);
    EXPECT_EQ(Reports, std::vector<std::string> { "Bitmap image is not valid" });
    // After the report the watcher rests until the file changes again.
    EXPECT_EQ(Calls, calls) << "it went on trying a file that did not change";

    // The next save is tried afresh.
    Failing = false;
    Write(File(), "good again");
    EXPECT_TRUE(CallsReach(calls + 1));
    EXPECT_EQ(Reports.size(), 1u);
}

TEST_F(FileWatch, TroubleAnotherHandlerReportedGivesNoSecondReport)
{
    Write(File(), "image");
    Watch();
    Failing = true;
    Write(File(), "damaged");
    EXPECT_TRUE(CallsReach(2));
    // A tick that reloads the same file reports the same trouble first.
    Application->OnException = [this](TObject*, const std::string& Message) { Reports.push_back(Message); };
    // Raises the same message from outside the watcher, with no sender, while the watcher is still
    // retrying.
    DispatchEvent([](TObject*) { throw std::runtime_error("Bitmap image is not valid"); }, nullptr);
    // Runs past the moment at which the watcher would give up and report. The one entry in Reports
    // must still be the one raised above.
    RunEventsFor(int(TFileWatcher::RetryTime.count()) + 800);
    EXPECT_EQ(Reports.size(), 1u);
}

} // namespace
