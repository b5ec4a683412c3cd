// The PNG outputs: one sprite sheet, or one file per frame in a folder.
#include "FrameSink.h"
#include "OutputFile.h"
#include "PngWriter.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// A sheet larger than this is refused before anything is allocated;
// --frames has no limit.
constexpr long long MaxSheetPixels = 1LL << 28;

void SavePng(const TRgbFrame& Frame, const std::filesystem::path& File)
{
    TOutputFile out(File);
    try {
        WritePng(Frame, out.TemporaryPath());
    } catch (const EExportFailed& failure) {
        // Named as the user named it, not by its temporary name.
        const std::string reason = failure.what();
        const std::size_t colon = reason.rfind(": ");
        throw EExportFailed("cannot write " + File.string() + (colon == std::string::npos ? "" : reason.substr(colon)));
    }
    out.Commit();
}

class TSheetSink : public TFrameSink {
public:
    TSheetSink(std::filesystem::path File, int Columns, int Count, int FrameWidth, int FrameHeight)
        : file_(std::move(File))
        , columns_(Columns)
    {
        const int rows = (Count + Columns - 1) / Columns;
        if (1LL * Columns * FrameWidth * rows * FrameHeight > MaxSheetPixels)
            throw EExportFailed("the sheet would be too large; use --frames DIR");
        try {
            sheet_.Width = Columns * FrameWidth;
            sheet_.Height = rows * FrameHeight;
            sheet_.Rgb.assign(std::size_t(sheet_.Width) * sheet_.Height * 3, 255);
        } catch (const std::bad_alloc&) {
            throw EExportFailed("not enough memory for a " + std::to_string(sheet_.Width) + " x "
                + std::to_string(sheet_.Height) + " sheet; use --frames DIR");
        }
    }

    void Add(const TRgbFrame& Frame) override
    {
        const int left = added_ % columns_ * Frame.Width, top = added_ / columns_ * Frame.Height;
        ++added_;
        const std::size_t rowBytes = std::size_t(Frame.Width) * 3;
        for (int y = 0; y < Frame.Height; ++y)
            std::copy_n(Frame.Rgb.data() + y * rowBytes, rowBytes,
                sheet_.Rgb.data() + (std::size_t(top + y) * sheet_.Width + left) * 3);
    }

    void Finish() override { SavePng(sheet_, file_); }

private:
    std::filesystem::path file_;
    int columns_;
    int added_ = 0;
    TRgbFrame sheet_;
};

class TFramesFolderSink : public TFrameSink {
public:
    explicit TFramesFolderSink(std::filesystem::path Folder)
        : folder_(std::move(Folder))
    {
        std::error_code failed;
        madeFolder_ = std::filesystem::create_directories(folder_, failed);
        if (failed)
            throw EExportFailed("cannot make folder " + folder_.string() + ": " + failed.message());
    }

    // An export that did not finish takes its frames, and the folder it
    // made, away with it.
    ~TFramesFolderSink() override
    {
        if (finished_)
            return;
        std::error_code ignored;
        for (const auto& file : written_)
            std::filesystem::remove(file, ignored);
        if (madeFolder_)
            std::filesystem::remove(folder_, ignored);
    }

    void Add(const TRgbFrame& Frame) override
    {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", int(written_.size()) + 1);
        const std::filesystem::path file = folder_ / name;
        SavePng(Frame, file);
        written_.push_back(file);
    }

    void Finish() override { finished_ = true; }

private:
    std::filesystem::path folder_;
    bool madeFolder_ = false;
    bool finished_ = false;
    std::vector<std::filesystem::path> written_;
};

} // namespace

std::unique_ptr<TFrameSink> MakeSheetSink(const std::filesystem::path& File, int Columns, int Count, int FrameWidth,
    int FrameHeight)
{
    return std::make_unique<TSheetSink>(File, Columns, Count, FrameWidth, FrameHeight);
}

std::unique_ptr<TFrameSink> MakeFramesFolderSink(const std::filesystem::path& Folder)
{
    return std::make_unique<TFramesFolderSink>(Folder);
}
