// The PNG outputs: one sprite sheet, or one file per frame in a folder.
#include "FrameSink.h"
#include "Interruption.h"
#include "OutputFile.h"
#include "PngWriter.h"
#include "PrintableText.h"
#include "SystemFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Writes Frame at WrittenAt, and names the file ShownAs in an error: the
// user's name, not a temporary one.
void WritePngShownAs(const TRgbFrame& Frame, const std::filesystem::path& WrittenAt, const std::filesystem::path& ShownAs)
{
    try {
        WritePng(Frame, WrittenAt);
    } catch (const EExportFailed& failure) {
        const std::string reason = failure.what();
        // Keeps the reason from its last ": " on, so "cannot write A: B: disk full" becomes the
        // shown name followed by ": disk full". A reason without one leaves the name alone.
        const std::size_t colon = reason.rfind(": ");
        throw EExportFailed(
            "cannot write " + PrintableText(ShownName(ShownAs)) + (colon == std::string::npos ? "" : reason.substr(colon)));
    }
}

// Gathers the frames in one image in memory and writes it in Finish. Frames are placed by the
// order of Add, which checks no bounds: the caller adds no more than the layout's Count, each of
// the layout's frame size.
class TSheetSink : public TFrameSink {
public:
    // The comma operator checks the size before out_ is built, so a sheet that is too large is
    // refused before a temporary file is made or memory is taken.
    TSheetSink(const std::filesystem::path& File, const TSheetLayout& Layout, bool WithAlpha)
        : out_((CheckSheetSize(Layout), File))
        , layout_(Layout)
    {
        try {
            sheet_.Width = int(Layout.SheetWidth());
            sheet_.Height = int(Layout.SheetHeight());
            sheet_.Rgb.assign(std::size_t(sheet_.Width) * sheet_.Height * 3, 255);
            if (WithAlpha || Layout.Padding > 0 || Layout.Extrude > 0) // cells without a frame, and the space between, see-through
                sheet_.Alpha.assign(std::size_t(sheet_.Width) * sheet_.Height, 0);
        } catch (const std::bad_alloc&) {
            // out_ is already built here, so this throw runs its destructor, which removes the
            // temporary file.
            throw EExportFailed("not enough memory for a " + std::to_string(Layout.SheetWidth()) + " x "
                + std::to_string(Layout.SheetHeight()) + " sheet; use --frames DIR");
        }
    }

    void Add(const TRgbFrame& Frame) override
    {
        // With 4 columns, frames of 32 x 32, Padding 2 and Extrude 1, frame 5 stands in column 1
        // of row 1: left and top are both 2 + 1 * (34 + 2) + 1 = 39.
        const int left = layout_.FrameLeft(added_), top = layout_.FrameTop(added_);
        ++added_;
        const int e = layout_.Extrude;
        // The frame's pixel for each pixel of its cell: its own, or its
        // nearest edge pixel in the extrusion around it.
        for (int y = -e; y < Frame.Height + e; ++y) {
            const int fromY = std::clamp(y, 0, Frame.Height - 1);
            for (int x = -e; x < Frame.Width + e; ++x) {
                // For a frame 32 wide and e = 1, x = -1 reads column 0 and x = 32 reads column 31.
                const int fromX = std::clamp(x, 0, Frame.Width - 1);
                // left and top already include Extrude, so the sums are not negative when they are
                // cast, even at x = -e.
                const std::size_t to = std::size_t(top + y) * sheet_.Width + std::size_t(left + x);
                const std::size_t from = std::size_t(fromY) * Frame.Width + std::size_t(fromX);
                std::copy_n(Frame.Rgb.data() + from * 3, 3, sheet_.Rgb.data() + to * 3);
                // The sheet's alpha starts at 0, so an opaque frame has to write its 255 here or
                // it would not be seen.
                if (!sheet_.Alpha.empty())
                    sheet_.Alpha[to] = Frame.Alpha.empty() ? 255 : Frame.Alpha[from];
            }
        }
    }

    void Finish() override
    {
        // The PNG must be complete before Commit gives it the name; a throw from either call
        // leaves out_ uncommitted, and its destructor clears up.
        WritePngShownAs(sheet_, out_.TemporaryPath(), out_.FinalPath());
        out_.Commit();
    }
    void Undo() noexcept override { out_.Undo(); }

private:
    TOutputFile out_;
    TSheetLayout layout_;
    int added_ = 0;
    TRgbFrame sheet_;
};

std::string Why() { return std::strerror(errno); }

// Writes each frame to a staging folder as it comes, so memory does not grow with the number of
// frames. Staging lies inside the target folder, which keeps the renames in Finish within one file
// system.
class TFramesFolderSink : public TFrameSink {
public:
    TFramesFolderSink(std::filesystem::path Folder, int Count)
        : folder_(std::move(Folder))
        , count_(Count)
    {
        MakeFolders();
        RemoveLeftovers(folder_);
        std::error_code failed;
        staging_ = MakeUniqueFolder(folder_, ".frames.", failed);
        if (staging_.empty()) {
            // A constructor that throws does not run its own class's destructor, so the folders
            // made so far are removed by hand.
            RemoveMadeFolders();
            throw EExportFailed("cannot write to " + PrintableText(ShownName(folder_)) + ": " + failed.message());
        }
        // Marks the staging folder as held, so that RemoveLeftovers in another run passes it by.
        inUse_ = TInUse(staging_);
    }

    ~TFramesFolderSink() override
    {
        // On Windows the held handle does not share deletion, so it has to be closed before
        // remove_all.
        inUse_.Release();
        if (finished_)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(staging_, ignored);
        RemoveMadeFolders();
    }

    void Add(const TRgbFrame& Frame) override
    {
        // Raised before use, as ticks count from 1; Finish builds the same names again from 1 to
        // added_.
        const std::string name = FrameFileName(++added_, count_);
        WritePngShownAs(Frame, staging_ / name, folder_ / name);
        // On the disk before the frames take their names.
        std::error_code failed;
        FlushToDisk(staging_ / name, failed);
        if (failed)
            throw EExportFailed("cannot write " + PrintableText(ShownName(folder_ / name)) + ": " + failed.message());
    }

    // The earlier run's frames go aside, this run's come in, and only then
    // are the earlier ones removed; a failure on the way puts all back.
    void Finish() override
    {
        ThrowIfInterrupted();
        std::error_code madeAside;
        const std::filesystem::path aside = MakeUniqueFolder(folder_, ".frames-before.", madeAside);
        if (aside.empty())
            throw EExportFailed("cannot write to " + PrintableText(ShownName(folder_)) + ": " + madeAside.message());
        std::vector<std::string> movedAside, movedIn;
        // This run's frames must leave first, to free the names that the earlier ones return to.
        // They go back to staging_, which the destructor removes because finished_ is still false.
        auto undo = [&] {
            std::error_code ignored;
            for (const std::string& name : movedIn)
                std::filesystem::rename(folder_ / name, staging_ / name, ignored);
            for (const std::string& name : movedAside)
                std::filesystem::rename(aside / name, folder_ / name, ignored);
            // Not remove_all: an earlier frame that could not be moved back keeps its folder from
            // being deleted.
            std::filesystem::remove(aside, ignored);
        };
        std::error_code failed;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, failed)) {
            const std::string name = ShownName(entry.path().filename());
            // Takes frame names with any number of digits, so the files of a longer or shorter run
            // go too; a folder with such a name stays.
            if (!IsFrameFileName(name) || !entry.is_regular_file())
                continue;
            std::filesystem::rename(entry.path(), aside / name, failed);
            if (failed)
                break;
            movedAside.push_back(name);
        }
        // When moving aside has failed, this loop is skipped and the check after it undoes the
        // moves.
        for (int tick = 1; !failed && tick <= added_; ++tick) {
            const std::string name = FrameFileName(tick, count_);
            std::filesystem::rename(staging_ / name, folder_ / name, failed);
            if (failed) {
                undo();
                throw EExportFailed("cannot write " + PrintableText(ShownName(folder_ / name)) + ": " + failed.message());
            }
            movedIn.push_back(name);
        }
        if (failed) {
            undo();
            throw EExportFailed("cannot write to " + PrintableText(ShownName(folder_)) + ": " + failed.message());
        }
        // The new names are flushed before the earlier frames are deleted, so that a crash between
        // the two does not cost both sets.
        FlushFolder(folder_);
        std::error_code ignored;
        std::filesystem::remove_all(aside, ignored);
        inUse_.Release();
        std::filesystem::remove(staging_, ignored);
        finished_ = true;
    }

private:
    // Makes Folder and every missing folder above it, noting each.
    void MakeFolders()
    {
        std::vector<std::filesystem::path> missing;
        // The path is made absolute so that parent_path can climb to a folder that exists. For
        // /w/a/b where just /w exists, missing holds /w/a/b and then /w/a, and the loop below
        // makes them in reverse.
        for (std::filesystem::path at = std::filesystem::absolute(folder_).lexically_normal();
             !at.empty() && !std::filesystem::exists(at); at = at.parent_path()) {
            missing.push_back(at);
            // A root is its own parent: without this a missing root, such as an absent drive,
            // would loop for ever.
            if (at == at.parent_path())
                break;
        }
        for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
            std::error_code failed;
            // False without an error means that the folder is already there, which is no failure.
            if (!std::filesystem::create_directory(*folder, failed) && failed) {
                RemoveMadeFolders();
                throw EExportFailed("cannot make folder " + PrintableText(ShownName(folder_)) + ": " + failed.message());
            }
            made_.push_back(*folder);
        }
        if (!std::filesystem::is_directory(folder_))
            throw EExportFailed("cannot make folder " + PrintableText(ShownName(folder_)) + ": " + Why());
    }

    void RemoveMadeFolders()
    {
        std::error_code ignored;
        // Innermost first, since remove takes a folder only when it is empty; one that has gained
        // other content stays.
        for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder)
            std::filesystem::remove(*folder, ignored);
        made_.clear();
    }

    std::filesystem::path folder_, staging_;
    TInUse inUse_; // the staging folder, until it goes
    int count_;
    int added_ = 0;
    bool finished_ = false;
    std::vector<std::filesystem::path> made_; // outermost first
};

} // namespace

std::unique_ptr<TFrameSink> MakeSheetSink(const std::filesystem::path& File, const TSheetLayout& Layout, bool WithAlpha)
{
    return std::make_unique<TSheetSink>(File, Layout, WithAlpha);
}

std::unique_ptr<TFrameSink> MakeFramesFolderSink(const std::filesystem::path& Folder, int Count)
{
    return std::make_unique<TFramesFolderSink>(Folder, Count);
}
