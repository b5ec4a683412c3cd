#include "GifCharacter.h"

#include "CharacterErrors.h"
#include "CharacterLimits.h"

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

int ReadBytes(GifFileType* Gif, GifByteType* Out, int Length)
{
    auto* source = static_cast<TGifSource*>(Gif->UserData);
    const std::size_t n = std::min(std::size_t(std::max(Length, 0)), source->Bytes.size() - source->Position);
    std::memcpy(Out, source->Bytes.data() + source->Position, n);
    source->Position += n;
    return int(n);
}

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
    const char* reason = GifErrorString(Gif->Error);
    Fail(std::string("not a whole GIF (") + (reason ? reason : "unknown error") + ")");
}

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
    int Transparent = NO_TRANSPARENT_COLOR;
};

} // namespace

bool HasGifSignature(std::span<const std::uint8_t> File)
{
    return File.size() >= 6 && std::memcmp(File.data(), "GIF", 3) == 0
        && (std::memcmp(File.data() + 3, "87a", 3) == 0 || std::memcmp(File.data() + 3, "89a", 3) == 0);
}

TCharacter DecodeGifCharacter(std::span<const std::uint8_t> File, std::int64_t MaxPixels)
{
    TGifSource source { File };
    int error = 0;
    TGifHandle gif(DGifOpen(&source, ReadBytes, &error));
    if (!gif)
        Fail("not a GIF");
    const int width = gif->SWidth, height = gif->SHeight;
    if (width <= 0 || height <= 0)
        Fail("a GIF without a picture size");
    CheckFrameSize(width, height, MaxPixels);

    TCharacter character;
    character.Width = width;
    character.Height = height;
    TDecodedImage screen = BlankFrame(width, height);
    std::vector<GifPixelType> line;
    TControl control;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            FailWith(gif.get());
        if (record == TERMINATE_RECORD_TYPE)
            break;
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
        if (desc.Left < 0 || desc.Top < 0 || desc.Width <= 0 || desc.Height <= 0 || desc.Left + desc.Width > width
            || desc.Top + desc.Height > height)
            Fail("frame " + std::to_string(character.Frames.size() + 1) + " lies outside the picture");
        const ColorMapObject* palette = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!palette)
            Fail("frame " + std::to_string(character.Frames.size() + 1) + " has no colours");
        if (int(character.Frames.size()) == MaxCharacterFrames)
            Fail(TooManyFrames());
        CheckFramesFit(int(character.Frames.size()) + 1, width, height, MaxPixels);

        // What "previous" disposal puts back after this frame.
        TDecodedImage before;
        if (control.Disposal == DISPOSE_PREVIOUS)
            before = screen;
        line.resize(std::size_t(desc.Width));
        static constexpr int PassStart[] = { 0, 4, 2, 1 }, PassStep[] = { 8, 8, 4, 2 };
        const int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = desc.Interlace ? PassStart[pass] : 0, step = desc.Interlace ? PassStep[pass] : 1;
            for (int y = start; y < desc.Height; y += step) {
                if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR)
                    FailWith(gif.get());
                std::uint8_t* row = screen.Pixels.data() + std::size_t(desc.Top + y) * screen.Stride + 3 * desc.Left;
                for (int x = 0; x < desc.Width; ++x) {
                    const int index = line[std::size_t(x)];
                    if (index == control.Transparent)
                        continue;
                    if (index >= palette->ColorCount)
                        Fail("frame " + std::to_string(character.Frames.size() + 1) + " uses a colour its palette lacks");
                    const GifColorType& c = palette->Colors[index];
                    row[3 * x] = c.Blue;
                    row[3 * x + 1] = c.Green;
                    row[3 * x + 2] = c.Red;
                }
            }
        }
        character.Frames.push_back(screen);
        character.DurationsMs.push_back(control.DelayHundredths <= 1 ? 100 : control.DelayHundredths * 10);
        if (control.Disposal == DISPOSE_BACKGROUND)
            Fill(screen, desc.Left, desc.Top, desc.Width, desc.Height);
        else if (control.Disposal == DISPOSE_PREVIOUS)
            screen = std::move(before);
        control = {};
    }
    if (character.Frames.empty())
        Fail("a GIF without frames");
    return character;
}
