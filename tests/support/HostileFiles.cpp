/*
 * Each builder but the last fills a plain description (layers and cels, a frame, or pixels) and
 * hands it to the writer that turns it into bytes. The .aseprite builders that need a large cel
 * share LargeCel, which supplies its pixels already compressed, so a great claimed size costs
 * little memory here. The last builder drives giflib itself for the same reason, as a description
 * would have to hold all the indices.
 */
#include "HostileFiles.h"

#include "AsepriteFile.h"
#include "GifFile.h"
#include "PngFile.h"

#include <gif_lib.h>

#include <string>

namespace {

// Data is filled and Pixels left empty, so the cel is written from the compressed stream under the
// default compressed type. The pixel has four bytes to suit the default depth of 32. Side is
// widened before multiplying: 65535 * 65535 is 4294836225, too much for an int.
TAseCel LargeCel(int Layer, int Side)
{
    TAseCel cel;
    cel.Layer = Layer;
    cel.Width = cel.Height = Side;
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
    // Frame 0 holds the real cel, so counting starts at 1. Every link names frame 0 directly,
    // never another link.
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
    // Compressed once and then copied; only the layer number differs between the copies.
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
    // Blue comes first in TBgrPixel, so this is red. Side must be at least 1, since back() needs
    // an element.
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

std::vector<std::uint8_t> AsepriteWithNestedGroups(int Depth)
{
    TAseFile file;
    file.Width = file.Height = 1;
    file.GroupOpacityValid = true;
    // Each group lies one level inside the one before. With Depth 3 the groups have levels 0, 1
    // and 2, and the image layer has both level 3 and index 3, which is why the cel's Layer is
    // Depth too.
    for (int level = 0; level < Depth; ++level)
        file.Layers.push_back({ "g", 1, 1, level });
    file.Layers.push_back({ "l", 1, 0, Depth });
    TAseCel cel;
    cel.Layer = Depth;
    cel.Width = cel.Height = 1;
    cel.Pixels = { 255, 0, 0, 255 };
    file.Frames = { { 100, { cel } } };
    return BuildAseprite(file);
}

std::vector<std::uint8_t> AsepriteWithEmptyGroups(int Side, int Count)
{
    TAseFile file;
    file.Width = file.Height = Side;
    file.GroupOpacityValid = true;
    // All at level 0, so the groups are siblings, each at opacity 128 of 255.
    for (int i = 0; i < Count; ++i)
        file.Layers.push_back({ "g", 1, 1, 0, 0, 128 });
    file.Frames = { { 100, {} } };
    return BuildAseprite(file);
}

std::vector<std::uint8_t> AsepriteWithLinkedCels(int Side, int Layers, int Frames)
{
    TAseFile file;
    file.Width = file.Height = Side;
    file.Frames = { { 100, {} } };
    for (int i = 0; i < Layers; ++i) {
        file.Layers.push_back({ "l" });
        file.Frames[0].Cels.push_back(LargeCel(i, Side));
    }
    // LinkedFrame keeps its default 0. Two layers and three frames give two compressed cels and
    // four links.
    for (int f = 1; f < Frames; ++f) {
        file.Frames.push_back({ 100, {} });
        for (int i = 0; i < Layers; ++i) {
            TAseCel link;
            link.Layer = i;
            link.Type = 1;
            file.Frames.back().Cels.push_back(link);
        }
    }
    return BuildAseprite(file);
}

std::vector<std::uint8_t> SheetDataWithKeyedFrames(int Count)
{
    std::string text = R"({"frames":{)";
    // The comma goes before every entry but the first, so a Count of 0 still closes to a valid
    // empty object.
    for (int i = 0; i < Count; ++i)
        text += (i ? "," : "") + std::string(R"("f)") + std::to_string(i) + R"(":{"frame":{"x":0,"y":0,"w":1,"h":1}})";
    text += "}}";
    return { text.begin(), text.end() };
}

std::vector<std::uint8_t> GifWithALargeFrame(int Side)
{
    // Row by row through giflib's writer: the frame's pixels are never held.
    std::vector<std::uint8_t> out;
    int error = 0;
    // The address of out comes back to the callback as UserData. Returning Length tells giflib
    // that the whole piece was written.
    GifFileType* gif = EGifOpen(&out,
        [](GifFileType* Gif, const GifByteType* Bytes, int Length) {
            auto* into = static_cast<std::vector<std::uint8_t>*>(Gif->UserData);
            into->insert(into->end(), Bytes, Bytes + Length);
            return Length;
        },
        &error);
    GifColorType colours[] = { { 255, 0, 0 }, { 0, 0, 255 } };
    ColorMapObject* map = GifMakeMapObject(2, colours);
    EGifPutScreenDesc(gif, 1, 1, 1, 0, map);
    EGifPutImageDesc(gif, 0, 0, Side, Side, false, nullptr);
    const std::vector<GifPixelType> row(std::size_t(Side), 0);
    for (int y = 0; y < Side; ++y)
        EGifPutLine(gif, const_cast<GifPixelType*>(row.data()), Side);
    // Closing writes the end of the file through the callback, so it must come before out is
    // returned. giflib keeps its own copy of the colour map, so ours is freed separately.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}
