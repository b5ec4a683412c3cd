/*
 * Fills the layout structs of the Aseprite, PNG and GIF builders with sizes that grow with Side
 * while the content stays trivial, and returns the bytes those builders make. The Aseprite
 * canvases and the GIF's frame stay 1 x 1; only a cel or the screen takes Side. The PNG sheet does
 * hold all its pixels, nearly all of them white.
 */
#include "HostileFiles.h"

#include "AsepriteFile.h"
#include "GifFile.h"
#include "PngFile.h"

namespace {

TAseCel LargeCel(int Layer, int Side)
{
    TAseCel cel;
    cel.Layer = Layer;
    cel.Width = cel.Height = Side;
    // The product is taken in size_t, since a Side of 50000 already gives 2500000000, more than a
    // 32-bit int holds.
    cel.Data = CompressedRepeat({ 255, 0, 0, 255 }, std::size_t(Side) * std::size_t(Side));
    return cel;
}

} // namespace

std::vector<std::uint8_t> AsepriteWithOneLargeCel(int Side, int Frames)
{
    TAseFile file;
    file.Width = file.Height = 1;
    file.Layers = { { "l" } };
    file.Frames = { { 100, { LargeCel(0, Side)  } } };
    // Each later frame only links to frame 0, so it adds no pixel data of its own.
    for (int f = 1; f < Frames; ++f) {
        TAseCel link;
        link.Type = 1;
        link.LinkedFrame = 0;
        file.Frames.push_back({ 100, { link } });
    }
    return BuildAseprite(file);
}

std::vector<std::uint8_t> AsepriteWithManyLargeCels(int Side, int Count)
{
    TAseFile file;
    file.Width = file.Height = 1;
    file.Frames = { { 100, { } } };
    // The cel is compressed once and copied; each copy then gets the index of the layer pushed
    // just before it.
    const TAseCel cel = LargeCel(0, Side);
    for (int i = 0; i < Count; ++i) {
        file.Layers.push_back({ "l" });
        file.Frames[0].Cels.push_back(cel);
        file.Frames[0].Cels.back().Layer = i;
    }
    return BuildAseprite(file);
}

std::vector<std::uint8_t> AsepriteWithDamagedLargeCel(int Side)
{
    TAseFile file;
    file.Width = file.Height = 1;
    file.Layers = { { "l" } };
    TAseCel cel;
    cel.Width = cel.Height = Side;
    cel.Data = { 0x78, 0x9C, 0x63, 0x60 }; // a zlib stream that stops at once
    file.Frames = { { 100, { cel  } } };
    return BuildAseprite(file);
}

std::vector<std::uint8_t> SheetWithALastPixel(int Side)
{
    std::vector<TBgrPixel> pixels(std::size_t(Side) * std::size_t(Side), TBgrPixel { 255, 255, 255 });
    // The order is blue, green, red, so this pixel is red. Side must be at least 1 for back() to
    // exist.
    pixels.back() = { 0, 0, 255 };
    return PngRgba(Side, Side, pixels);
}

std::vector<std::uint8_t> GifWithALargeScreen(int Side)
{
    TGifFrame frame;
    frame.Width = frame.Height = 1;
    frame.Palette = { { 255, 0, 0 }, { 0, 0, 255 } };
    frame.Indices = { 0 };
    return BuildGif(Side, Side, { frame });
}
