// spell-frames: renders the spell preview's ticks into PNG files, without a
// window or a display. See --help.
#include "SpellFramesOptions.h"
#include "SpellTick.h"

#include <QImage>
#include <QString>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

// The window's client area and its colour, as the form definition gives them.
constexpr int ClientWidth = 343, ClientHeight = 263;
constexpr TColor FormColour = clBtnFace;
// A sheet larger than this many pixels is refused; --frames has no limit.
constexpr long long MaxSheetPixels = 1LL << 28;

[[noreturn]] void Fail(const std::string& Message)
{
    std::cerr << "spell-frames: " << Message << "\n";
    std::exit(2);
}

// What the window shows in the frame's area: the part of the client area
// under the frame buffer, clipped to the window.
QImage FrameArea(const TBitmap& Client, int Width, int Height)
{
    QImage frame(Width, Height, QImage::Format_RGB888);
    for (int y = 0; y < Height; ++y) {
        const std::uint8_t* src = Client.ScanLine(FrameTop + y) + 3 * FrameLeft;
        std::uint8_t* dst = frame.scanLine(y);
        for (int x = 0; x < Width; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return frame;
}

void Save(const QImage& Image, const std::string& File)
{
    if (!Image.save(QString::fromStdString(File), "PNG"))
        Fail("cannot write " + File);
}

// One line on standard error, rewritten in place, for renders that take a while.
class TProgress {
public:
    explicit TProgress(int Total)
        : total_(Total)
    {
    }
    void Tick(int Done)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - start_ < std::chrono::seconds(1) || now - shown_ < std::chrono::milliseconds(250))
            return;
        shown_ = now;
        std::fprintf(stderr, "\rspell-frames: tick %d of %d", Done, total_);
        std::fflush(stderr);
        visible_ = true;
    }
    ~TProgress()
    {
        if (visible_)
            std::fprintf(stderr, "\rspell-frames: tick %d of %d\n", total_, total_);
    }

private:
    int total_;
    bool visible_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), shown_ {};
};

void LoadOrFail(TBitmap& Bitmap, const std::string& File)
{
    try {
        Bitmap.LoadFromFile(File);
    } catch (const std::exception& error) {
        const std::string message = error.what();
        Fail(message.rfind("Cannot open file", 0) == 0 ? message : File + ": " + message);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = ParseSpellFramesOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options)
        Fail(error);
    if (options->Help || options->Version) {
        std::cout << (options->Help ? SpellFramesHelp() : SpellFramesVersion());
        return 0;
    }

    // As the window starts: sprite and frame buffer from the sprite file,
    // white transparent; the tile opaque; the floor drawn once.
    TBitmap sprite, tile, frameBuffer, client;
    tile.SetMatte(FormColour); // a transparent pixel of a tile shows the form
    LoadOrFail(sprite, options->Sprite);
    LoadOrFail(tile, options->Tile);
    LoadOrFail(frameBuffer, options->Sprite);
    for (TBitmap* keyed : { &sprite, &frameBuffer }) {
        keyed->SetTransparentColor(clWhite);
        keyed->SetTransparent(true);
    }
    client.SetSize(ClientWidth, ClientHeight, FormColour);
    DrawFloor(*client.Canvas(), tile);

    const int frameWidth = std::min(frameBuffer.Width(), ClientWidth - FrameLeft);
    const int frameHeight = std::min(frameBuffer.Height(), ClientHeight - FrameTop);
    const int columns = options->Columns;
    const int rows = (options->Ticks + columns - 1) / columns;
    QImage sheet;
    if (!options->SheetFile.empty()) {
        if (1LL * columns * frameWidth * rows * frameHeight > MaxSheetPixels)
            Fail("the sheet would be too large; use --frames DIR");
        sheet = QImage(columns * frameWidth, rows * frameHeight, QImage::Format_RGB888);
        sheet.fill(Qt::white);
    } else {
        std::error_code failed;
        std::filesystem::create_directories(options->FramesFolder, failed);
        if (failed)
            Fail("cannot make folder " + options->FramesFolder + ": " + failed.message());
    }

    // The selection takes effect at the first tick, which reloads the sprite.
    PixelArray spriteRows;
    TProgress progress(options->Ticks);
    for (int tick = 1; tick <= options->Ticks; ++tick) {
        if (tick == 1)
            ReloadSprite(sprite, spriteRows, options->Sprite);
        ApplySpell(sprite, spriteRows, options->Spell);
        ComposeAndDrawFrame(frameBuffer, tile, sprite, *client.Canvas());
        const QImage frame = FrameArea(client, frameWidth, frameHeight);
        if (!sheet.isNull()) {
            const int cell = tick - 1;
            const int left = cell % columns * frameWidth, top = cell / columns * frameHeight;
            for (int y = 0; y < frameHeight; ++y)
                std::copy_n(frame.constScanLine(y), 3 * frameWidth, sheet.scanLine(top + y) + 3 * left);
        } else {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%04d.png", tick);
            Save(frame, (std::filesystem::path(options->FramesFolder) / name).string());
        }
        progress.Tick(tick);
    }
    if (!sheet.isNull())
        Save(sheet, options->SheetFile);
    return 0;
}
