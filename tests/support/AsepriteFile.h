#pragma once
// Builds .aseprite files for tests, field by field as the format's
// published description lays them out: layers, frames of cels (raw,
// zlib-compressed or linked), a palette and tags.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TAseLayer {
    std::string Name;
    int Flags = 1; // 1 visible, 8 background, 64 reference
    int Type = 0; // 0 image, 1 group, 2 tilemap
    int Level = 0;
    int Blend = 0;
    int Opacity = 255;
};

struct TAseCel {
    int Layer = 0, X = 0, Y = 0, Opacity = 255;
    int Type = 2; // 0 raw, 1 linked, 2 compressed
    int LinkedFrame = 0;
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Pixels; // in the file's colour depth, row by row
    // When not empty, the cel's data as written after its size, in place of
    // Pixels (compressed already, or cut short on purpose).
    std::vector<std::uint8_t> Data;
};

struct TAseFrame {
    int DurationMs = 100;
    std::vector<TAseCel> Cels;
};

struct TAseTag {
    std::string Name;
    int From = 0, To = 0, Direction = 0;
    int Repeat = 0;
};

struct TAseSliceKey {
    std::uint32_t Frame = 0;
    std::int32_t X = 0, Y = 0;
    std::uint32_t Width = 0, Height = 0;
    std::int32_t CentreX = 0, CentreY = 0;
    std::uint32_t CentreWidth = 0, CentreHeight = 0;
    std::int32_t PivotX = 0, PivotY = 0;
};

// A slice chunk in the first frame, with a user data chunk after it when
// Text or Colour is set.
struct TAseSlice {
    std::string Name;
    bool NineSlice = false, Pivot = false;
    std::vector<TAseSliceKey> Keys;
    std::uint32_t KeyCount = 0xFFFFFFFF; // as written: the keys' number unless set
    std::string Text;
    std::uint32_t Colour = 0; // 0xRRGGBBAA as the user data writes its bytes; 0 for none
};

struct TAseFile {
    int Width = 0, Height = 0;
    int Depth = 32; // 32 RGBA, 16 grey and alpha, 8 indexed
    bool LayerOpacityValid = true;
    bool GroupOpacityValid = false;
    bool OldPalette = false; // the first frame's palette in the old six-bit chunk (0x0011)
    int TransparentIndex = 0;
    std::vector<std::uint32_t> Palette; // 0xAARRGGBB, in the first frame
    std::map<int, std::vector<std::uint32_t>> LaterPalettes; // by frame: a palette chunk in a later frame
    std::vector<TAseLayer> Layers;
    std::vector<TAseFrame> Frames;
    std::vector<TAseTag> Tags;
    std::vector<TAseSlice> Slices;
};

std::vector<std::uint8_t> BuildAseprite(const TAseFile& File);

// Raw pixels compressed as a cel's are, the stream made in pieces so that
// a large cel of one colour needs no memory of its size.
std::vector<std::uint8_t> CompressedRepeat(const std::vector<std::uint8_t>& Pixel, std::size_t Count);
