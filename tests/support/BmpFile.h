#pragma once
// Builds BMP files byte by byte for tests, in any variant the decoder knows,
// and small helpers for reading 24-bit pixels back.
#include "TBitmap.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TBgrPixel {
    std::uint8_t B, G, R;
    bool operator==(const TBgrPixel&) const = default;
};

struct TBmpLayout {
    int Width = 0;
    int Height = 0; // rows of pixel data; written bottom-up unless TopDown
    bool TopDown = false;
    int BitCount = 24;
    std::uint32_t Compression = 0;
    std::uint32_t HeaderSize = 40;
    std::vector<std::array<std::uint8_t, 3>> Palette; // blue, green, red
    std::array<std::uint32_t, 3> Masks {}; // red, green, blue, for bit fields
    std::uint32_t AlphaMask = 0;
    // Pixel data exactly as stored in the file (rows in file order, padded),
    // or RLE codes; the writer puts headers and palette in front of it.
    std::vector<std::uint8_t> Data;
};

std::vector<std::uint8_t> BuildBmp(const TBmpLayout& Layout);

// A 24-bit BMP holding Pixels (rows top first), written bottom-up or top-down.
std::vector<std::uint8_t> Bmp24(int Width, int Height, const std::vector<TBgrPixel>& Pixels, bool TopDown = false);

void WriteFile(const std::filesystem::path& Path, const std::vector<std::uint8_t>& Bytes);

TBgrPixel PixelAt(const TBitmap& Image, int X, int Y);
void SetPixel(TBitmap& Image, int X, int Y, TBgrPixel Pixel);
// Every pixel, rows top first.
std::vector<TBgrPixel> PixelsOf(const TBitmap& Image);

// A fresh folder under the system's temporary folder, removed with the object.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};
