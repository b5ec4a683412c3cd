#include "GifCharacter.h"

#include "CharacterErrors.h"
#include "CharacterLimits.h"
#include "ReadInterruption.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct TGifSource {
    std::span<const std::uint8_t> Bytes;
    std::size_t Position = 0;
};

// giflib's read callback. Position never passes the end of Bytes, so the subtraction cannot wrap,
// and a short count tells giflib that the input has run out.
int ReadBytes(GifFileType* Gif, GifByteType* Out, int Length)
{
    auto* source = static_cast<TGifSource*>(Gif->UserData);
    const std::size_t n = std::min(std::size_t(std::max(Length, 0)), source->Bytes.size() - source->Position);
    std::memcpy(Out, source->Bytes.data() + source->Position, n);
    source->Position += n;
    return int(n);
}

// Lets the unique_ptr close the handle on the way out, thrown errors included. The error that
// DGifCloseFile reports is dropped.
struct TGifCloser {
    void operator()(GifFileType* Gif) const
    {
        int error = 0;
        DGifCloseFile(Gif, &error);
    }
};
using TGifHandle = std::unique_ptr<GifFileType, TGifCloser>;

[[noreturn]] void Fail(const std::string& What) { throw EDamagedCharacter(What); }

[[noreturn]] void FailWith(const GifFileType* Gif)
{
    // GifErrorString gives null for a code it does not know.
    const char* reason = GifErrorString(Gif->Error);
    Fail(std::string("not a whole GIF (") + (reason ? reason : "unknown error") + ")");
}

// Background is white, so a single memset serves all three channels. Nothing is clipped here: the
// caller passes a rectangle already inside the image.
void Fill(TDecodedImage& Image, int Left, int Top, int Width, int Height)
{
    for (int y = Top; y < Top + Height; ++y)
        std::memset(Image.Pixels.data() + std::size_t(y) * Image.Stride + 3 * std::size_t(Left), 255,
            3 * std::size_t(Width));
}

// The control block that applies to the next image.
struct TControl {
    int Disposal = DISPOSAL_UNSPECIFIED;
    int DelayHundredths = 0;
    // NO_TRANSPARENT_COLOR is -1, which no pixel value (0 to 255) equals, so without a control
    // block no pixel is skipped.
    int Transparent = NO_TRANSPARENT_COLOR;
};

} // namespace

bool HasGifSignature(std::span<const std::uint8_t> File)
{
    return File.size() >= 6 && std::memcmp(File.data(), "GIF", 3) == 0
        && (std::memcmp(File.data() + 3, "87a", 3) == 0 || std::memcmp(File.data() + 3, "89a", 3) == 0);
}

namespace {

// A frame as the first pass finds it, before any pixel is decoded.
struct TFramePlace {
    int Left = 0, Top = 0, Width = 0, Height = 0; // on the screen, clipped to it
    std::size_t DataBytes = 0; // its compressed pixels
};

// Each code of a GIF's pixel data is at least two bits and stands for at
// most 4096 pixels: the most pixels a frame's data can hold.
constexpr std::int64_t MostPixelsPerDataByte = 4 * 4096;

// A screen read whole, as browsers show it: one of at most SmallScreen
// pixels, or at most ScreenPerFrameArea times the area its frames reach.
constexpr std::int64_t SmallScreen = 256 * 256, ScreenPerFrameArea = 4;

// What the records of a GIF hold, walked as browsers read them: up to the
// trailer, or up to the first record that cannot be read (a file cut short,
// a block of no known kind), with the frames that are whole before it.
struct TGifLayout {
    std::vector<TFramePlace> Frames;
    bool EndedEarly = false;
};

// Reads the compressed blocks raw, so damage inside the LZW data goes unnoticed here and shows
// only when the lines are decoded. A record that cannot be read returns what was gathered so far,
// with EndedEarly set, instead of throwing.
TGifLayout WalkRecords(GifFileType* Gif)
{
    TGifLayout layout;
    for (;;) {
        ThrowIfReadInterrupted();
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(Gif, &record) == GIF_ERROR) {
            layout.EndedEarly = true;
            return layout;
        }
        if (record == TERMINATE_RECORD_TYPE)
            return layout;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(Gif, &code, &block) == GIF_ERROR) {
                layout.EndedEarly = true;
                return layout;
            }
            // giflib sets block to null at the empty block that closes an extension.
            while (block)
                if (DGifGetExtensionNext(Gif, &block) == GIF_ERROR) {
                    layout.EndedEarly = true;
                    return layout;
                }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(Gif) == GIF_ERROR) {
            layout.EndedEarly = true;
            return layout;
        }
        const GifImageDesc& desc = Gif->Image;
        TFramePlace place { desc.Left, desc.Top, desc.Width, desc.Height, 0 };
        int codeSize = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(Gif, &codeSize, &block) == GIF_ERROR) {
            layout.EndedEarly = true;
            return layout;
        }
        while (block) {
            // The first byte of a data block is its length: blocks of 255, 255 and 90 bytes add up
            // to 600.
            place.DataBytes += block[0];
            if (DGifGetCodeNext(Gif, &block) == GIF_ERROR) {
                layout.EndedEarly = true;
                return layout;
            }
        }
        // Reached only after the last data block, so a frame cut off in its data is not counted.
        layout.Frames.push_back(place);
        // Checked at each frame, so the walk stops at the first one over the limit and not at the
        // end of the file.
        if (int(layout.Frames.size()) > MaxCharacterFrames)
            Fail(TooManyFrames());
    }
}

// A frame's compressed pixels, passed over where it has none to decode.
void SkipPixelData(GifFileType* Gif)
{
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(Gif, &codeSize, &block) == GIF_ERROR)
        return;
    while (block)
        if (DGifGetCodeNext(Gif, &block) == GIF_ERROR)
            return;
}

} // namespace

TCharacter DecodeGifCharacter(std::span<const std::uint8_t> File, std::int64_t MaxPixels)
{
    // First the records alone: how many frames, where, and what their data
    // can hold, so that nothing is allocated from what the header claims.
    TGifLayout layout;
    int screenWidth = 0, screenHeight = 0;
    {
        TGifSource source { File };
        int error = 0;
        TGifHandle gif(DGifOpen(&source, ReadBytes, &error));
        if (!gif)
            Fail("not a GIF");
        screenWidth = gif->SWidth;
        screenHeight = gif->SHeight;
        if (screenWidth <= 0 || screenHeight <= 0)
            Fail("a GIF without a picture size");
        CheckFrameSize(screenWidth, screenHeight, MaxPixels);
        layout = WalkRecords(gif.get());
    }
    // A frame reaching past the screen is cut to it; the picture reaches as
    // far right and down as its frames do, and no further.
    int width = 0, height = 0;
    std::int64_t decoded = 0;
    for (std::size_t i = 0; i < layout.Frames.size(); ++i) {
        TFramePlace& place = layout.Frames[i];
        if (std::int64_t(place.Width) * place.Height > std::int64_t(place.DataBytes + 1) * MostPixelsPerDataByte) {
            // Data too short for the frame: the file ends in it.
            layout.Frames.resize(i);
            layout.EndedEarly = true;
            break;
        }
        decoded += std::int64_t(place.Width) * place.Height;
        if (place.Left >= screenWidth || place.Top >= screenHeight || place.Width <= 0 || place.Height <= 0)
            continue; // nothing of it shows
        width = std::max(width, std::min(place.Left + place.Width, screenWidth));
        height = std::max(height, std::min(place.Top + place.Height, screenHeight));
    }
    if (layout.Frames.empty())
        Fail(layout.EndedEarly ? "not a whole GIF (no frame of it can be read)" : "a GIF without frames");
    // As browsers do, the picture is the screen's size, where that holds
    // memory to what the file holds: within a few times what its frames
    // reach, or small in any case.
    const std::int64_t screenArea = std::int64_t(screenWidth) * screenHeight;
    if (screenArea <= SmallScreen || screenArea <= ScreenPerFrameArea * std::int64_t(width) * height) {
        width = screenWidth;
        height = screenHeight;
    }
    if (width == 0 || height == 0)
        Fail("its frames lie outside the picture");
    CheckFramesFit(int(layout.Frames.size()), width, height, MaxPixels);
    // Every pixel a frame decodes counts, shown or not: a frame far larger
    // than the picture costs what it holds, and is refused before any of it
    // is decoded.
    if (decoded > MaxPixels)
        Fail("its frames hold more pixels than an image may have");

    TGifSource source { File };
    int error = 0;
    TGifHandle gif(DGifOpen(&source, ReadBytes, &error));
    if (!gif)
        Fail("not a GIF");
    TCharacter character;
    character.Width = width;
    character.Height = height;
    if (width < screenWidth || height < screenHeight)
        character.Notes.push_back("its picture of " + std::to_string(screenWidth) + " x " + std::to_string(screenHeight)
            + " pixels reaches past its frames; it is read as " + std::to_string(width) + " x " + std::to_string(height));
    TDecodedImage screen = BlankFrame(width, height);
    std::vector<GifPixelType> line;
    TControl control;
    bool ended = layout.EndedEarly;
    while (character.Frames.size() < layout.Frames.size()) {
        ThrowIfReadInterrupted();
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            FailWith(gif.get());
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                FailWith(gif.get());
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock gcb {};
                DGifExtensionToGCB(block[0], block + 1, &gcb);
                control = { gcb.DisposalMode, gcb.DelayTime, gcb.TransparentColor };
            }
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    FailWith(gif.get());
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            FailWith(gif.get());
        const GifImageDesc& desc = gif->Image;
        // A frame without a palette, and an index past its palette's end,
        // show opaque black, as browsers show them.
        const ColorMapObject* palette = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        const int colours = palette ? palette->ColorCount : 0;
        if (desc.Width <= 0 || desc.Height <= 0) {
            SkipPixelData(gif.get());
        }

        // What "previous" disposal puts back after this frame.
        TDecodedImage before;
        if (control.Disposal == DISPOSE_PREVIOUS)
            before = screen;
        TDecodedImage drawn = screen; // the frame as it would be, until it is whole
        line.resize(std::size_t(desc.Width));
        static constexpr int PassStart[] = { 0, 4, 2, 1 }, PassStep[] = { 8, 8, 4, 2 };
        const int passes = desc.Interlace ? 4 : 1;
        const int shownWidth = std::max(0, std::min(desc.Width, width - desc.Left));
        bool whole = true;
        for (int pass = 0; pass < passes && whole; ++pass) {
            const int start = desc.Interlace ? PassStart[pass] : 0, step = desc.Interlace ? PassStep[pass] : 1;
            for (int y = start; y < desc.Height; y += step) {
                if ((y & 63) == 0)
                    ThrowIfReadInterrupted();
                if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) {
                    whole = false;
                    break;
                }
                if (desc.Top + y >= height || shownWidth == 0)
                    continue;
                std::uint8_t* row = drawn.Pixels.data() + std::size_t(desc.Top + y) * drawn.Stride + 3 * desc.Left;
                for (int x = 0; x < shownWidth; ++x) {
                    const int colour = line[std::size_t(x)];
                    if (colour == control.Transparent)
                        continue;
                    if (colour >= colours) {
                        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 0;
                        continue;
                    }
                    const GifColorType& c = palette->Colors[colour];
                    row[3 * x] = c.Blue;
                    row[3 * x + 1] = c.Green;
                    row[3 * x + 2] = c.Red;
                }
            }
        }
        if (!whole) {
            // The frames before it are what can be shown, as browsers show them.
            ended = true;
            break;
        }
        screen = std::move(drawn);
        character.Frames.push_back(screen);
        character.DurationsMs.push_back(control.DelayHundredths <= 1 ? 100 : control.DelayHundredths * 10);
        const int disposeWidth = std::min(desc.Left + desc.Width, width) - desc.Left;
        const int disposeHeight = std::min(desc.Top + desc.Height, height) - desc.Top;
        if (control.Disposal == DISPOSE_BACKGROUND && disposeWidth > 0 && disposeHeight > 0)
            Fill(screen, desc.Left, desc.Top, disposeWidth, disposeHeight);
        else if (control.Disposal == DISPOSE_PREVIOUS)
            screen = std::move(before);
        control = {};
    }
    if (character.Frames.empty())
        Fail("not a whole GIF (no frame of it can be read)");
    if (ended)
        character.Notes.push_back("the file ends early or holds a block of no known kind after frame "
            + std::to_string(character.Frames.size()) + "; the frames before it are read");
    return character;
}
