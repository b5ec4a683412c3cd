/*
 * Encodes frames as a GIF in memory through giflib. BuildGif opens an encoder whose callback,
 * Append, adds its bytes to a vector, then writes the screen descriptor and, for each frame, the
 * graphics control extension, the image descriptor and the pixel rows, in that order. Check turns
 * a giflib error into an exception.
 */
#include "GifFile.h"

#include <gif_lib.h>

#include <stdexcept>

namespace {

int Append(GifFileType* Gif, const GifByteType* Bytes, int Length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(Gif->UserData);
    out->insert(out->end(), Bytes, Bytes + Length);
    return Length;
}

void Check(int Result)
{
    if (Result == GIF_ERROR)
        throw std::runtime_error("giflib could not write the test GIF");
}

} // namespace

std::vector<std::uint8_t> BuildGif(int ScreenWidth, int ScreenHeight, const std::vector<TGifFrame>& Frames)
{
    std::vector<std::uint8_t> out;
    int error = 0;
    // The encoder holds a pointer to out through UserData, so out must stay in place until
    // EGifCloseFile has written the last bytes.
    GifFileType* gif = EGifOpen(&out, Append, &error);
    if (!gif)
        throw std::runtime_error("giflib could not start a test GIF");
    // True selects GIF89a, the version that defines graphics control extensions.
    EGifSetGifVersion(gif, true);
    Check(EGifPutScreenDesc(gif, ScreenWidth, ScreenHeight, 8, 0, nullptr));
    for (const TGifFrame& frame : Frames) {
        GraphicsControlBlock gcb {};
        gcb.DisposalMode = frame.Disposal;
        gcb.DelayTime = frame.DelayHundredths;
        gcb.TransparentColor = frame.Transparent;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&gcb, extension);
        Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension));
        std::vector<GifColorType> colours;
        for (const auto& c : frame.Palette)
            colours.push_back({ c[0], c[1], c[2] });
        ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
        Check(EGifPutImageDesc(gif, frame.Left, frame.Top, frame.Width, frame.Height, frame.Interlaced, map));
        GifFreeMapObject(map);
        // An interlaced image's rows go in the four passes' order.
        std::vector<int> rows;
        // With Height 10 the passes give rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
        if (frame.Interlaced) {
            for (int y = 0; y < frame.Height; y += 8)
                rows.push_back(y);
            for (int y = 4; y < frame.Height; y += 8)
                rows.push_back(y);
            for (int y = 2; y < frame.Height; y += 4)
                rows.push_back(y);
            for (int y = 1; y < frame.Height; y += 2)
                rows.push_back(y);
        } else {
            for (int y = 0; y < frame.Height; ++y)
                rows.push_back(y);
        }
        for (int y : rows) {
            // Row y is Indices from y * Width up to (y + 1) * Width, so Indices needs Width *
            // Height entries; at Width 4, row 2 is entries 8 to 11.
            std::vector<GifPixelType> line(frame.Indices.begin() + std::ptrdiff_t(y) * frame.Width,
                frame.Indices.begin() + std::ptrdiff_t(y + 1) * frame.Width);
            Check(EGifPutLine(gif, line.data(), frame.Width));
        }
    }
    Check(EGifCloseFile(gif, &error));
    return out;
}
