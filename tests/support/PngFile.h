#pragma once
// Writes PNG files for tests through libpng's writer, in every colour type,
// bit depth and interlacing the format has, and patches their chunks.
#include "BmpFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class TPngColour { Palette, Grey, GreyAlpha, Rgb, Rgba };

struct TPngLayout {
    int Width = 0;
    int Height = 0;
    TPngColour Colour = TPngColour::Rgb;
    int BitDepth = 8;
    bool Interlaced = false;
    std::vector<std::array<std::uint8_t, 3>> Palette; // red, green, blue
    std::vector<std::uint8_t> PaletteAlpha; // tRNS of a palette image
    std::optional<std::array<std::uint16_t, 3>> TransparentColour; // tRNS of grey ([0]) or RGB
    // Channel samples of each pixel, rows top first, in the file's channel
    // order (palette index; grey; grey, alpha; red, green, blue; ..., alpha)
    // and at the file's bit depth.
    std::vector<std::uint16_t> Samples;
};

std::vector<std::uint8_t> BuildPng(const TPngLayout& Layout);

// An 8-bit RGBA PNG: Alpha[i] for pixel i, or 255 when Alpha is empty.
std::vector<std::uint8_t> PngRgba(int Width, int Height, const std::vector<TBgrPixel>& Pixels,
    const std::vector<std::uint8_t>& Alpha = {});

// Where chunk Type starts in a PNG (its length field), or npos.
std::size_t FindPngChunk(const std::vector<std::uint8_t>& Png, const std::string& Type);

// Damaged copies of a small good PNG, one of each kind a user meets: cut
// short, a bad CRC, a header whose size disagrees with the data, and a size
// of zero. Each is named for its damage.
struct TDamagedPng {
    std::string Name;
    std::vector<std::uint8_t> Bytes;
};
std::vector<TDamagedPng> DamagedPngs();
