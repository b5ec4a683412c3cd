#include "SpellFramesRender.h"

#include "BitmapErrors.h"
#include "CommandLine.h"
#include "FileBytes.h"
#include "Interruption.h"
#include "PrintableText.h"
#include "SpellRun.h"
#include "SpellTick.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

// The window's colour, as the form definition gives it.
constexpr TColor FormColour = clBtnFace;

void Load(TBitmap& Bitmap, const std::string& File)
{
    try {
        Bitmap.LoadFromFile(File);
    } catch (const ECannotOpenFile& error) {
        throw ERenderFailed(ToolMessage(error.what()));
    } catch (const std::exception& error) {
        throw ERenderFailed(PrintableText(File) + ": " + ToolMessage(error.what()));
    }
}

bool SamePixels(const TBitmap& A, const TBitmap& B)
{
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return false;
    for (int y = 0; y < A.Height(); ++y)
        if (std::memcmp(A.ScanLine(y), B.ScanLine(y), std::size_t(A.Width()) * 3) != 0)
            return false;
    return true;
}

} // namespace

TSpellRenderer::TSpellRenderer(const TSpellFramesOptions& Options)
    : options_(Options)
{
    // As the window starts: sprite and frame buffer from the sprite file,
    // white transparent; the tile opaque; the floor drawn once.
    tile_.SetMatte(FormColour); // a transparent pixel of a tile shows the form
    Load(sprite_, Options.Sprite);
    Load(tile_, Options.Tile);
    Load(frameBuffer_, Options.Sprite);
    firstSprite_.Assign(sprite_);
    if (!SamePixels(frameBuffer_, firstSprite_))
        throw ERenderFailed(PrintableText(Options.Sprite) + " changed while it was being read");
    for (TBitmap* keyed : { &sprite_, &frameBuffer_ }) {
        keyed->SetTransparentColor(clWhite);
        keyed->SetTransparent(true);
    }
    // The window's layout: the spells file's names make it taller.
    const int fileSpells = int(Options.FileSpells.size());
    layout_ = Options.Fit ? FittedLayout(tile_.Width(), tile_.Height(), sprite_.Width(), sprite_.Height(), 0, fileSpells)
                          : FixedLayout(fileSpells);
    if (!FitsAWindow(layout_))
        throw ERenderFailed(TooLargeForAWindow(layout_));
    client_.SetSize(layout_.ClientWidth, layout_.ClientHeight, FormColour);
    DrawFloor(*client_.Canvas(), tile_, layout_);
    frameWidth_ = std::min(frameBuffer_.Width(), layout_.ClientWidth - layout_.FrameLeft);
    frameHeight_ = std::min(frameBuffer_.Height(), layout_.ClientHeight - layout_.FrameTop);
}

void TSpellRenderer::Render(TFrameSink& Sink, const std::function<void(int)>& Progress)
{
    // The selection takes effect at the first tick, which reloads the sprite.
    const TSpellbook spellbook(options_.FileSpells);
    TSpellRun run;
    PixelArray spriteRows;
    for (int tick = 1; tick <= options_.Ticks; ++tick) {
        if (tick == 1) {
            Load(sprite_, options_.Sprite);
            if (!SamePixels(sprite_, firstSprite_))
                throw ERenderFailed(PrintableText(options_.Sprite) + " changed while it was being read");
            FillPixelArray(spriteRows, sprite_);
            run.Start(spellbook.Find(options_.Spell), sprite_);
        }
        ThrowIfInterrupted();
        const TBitmap* shown = run.Tick(sprite_, spriteRows);
        composer_.Compose(frameBuffer_, tile_, shown, layout_, FormColour);
        composer_.Show(frameBuffer_, *client_.Canvas(), layout_.FrameLeft, layout_.FrameTop, layout_);
        Sink.Add(Enlarged(FrameArea(), options_.Scale));
        if (Progress)
            Progress(tick);
    }
}

TRgbFrame TSpellRenderer::FrameArea() const
{
    TRgbFrame frame { frameWidth_, frameHeight_, std::vector<std::uint8_t>(std::size_t(frameWidth_) * frameHeight_ * 3) };
    for (int y = 0; y < frameHeight_; ++y) {
        const std::uint8_t* src = client_.ScanLine(layout_.FrameTop + y) + 3 * layout_.FrameLeft;
        std::uint8_t* dst = frame.Rgb.data() + std::size_t(y) * frameWidth_ * 3;
        for (int x = 0; x < frameWidth_; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return frame;
}

std::unique_ptr<TFrameSink> MakeSinkFor(const TSpellFramesOptions& Options, int FrameWidth, int FrameHeight)
{
    if (!Options.FramesFolder.empty())
        return MakeFramesFolderSink(FilePath(Options.FramesFolder), Options.Ticks);
    const TOutputFormat format = OutputFormatOf(FilePath(Options.OutFile)).value_or(TOutputFormat::PngSheet);
    CheckOutputSize(format, FrameWidth * Options.Scale, FrameHeight * Options.Scale, Options.Ticks, Options.Columns);
    switch (format) {
    case TOutputFormat::Gif:
        return MakeGifSink(FilePath(Options.OutFile), Options.Looping);
    case TOutputFormat::Webp:
        return MakeWebpSink(FilePath(Options.OutFile), Options.Looping);
    case TOutputFormat::PngSheet:
        break;
    }
    return MakeSheetSink(FilePath(Options.OutFile), Options.Columns, Options.Ticks, FrameWidth * Options.Scale,
        FrameHeight * Options.Scale);
}
