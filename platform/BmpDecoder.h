#pragma once
// Decodes a Windows BMP file held in memory into 24-bit pixels.
//
// The result has rows top first, each row padded to a multiple of four bytes
// (Stride), pixel x at bytes 3x, 3x + 1, 3x + 2 as blue, green, red. Any file
// that is not a complete, consistent BMP throws EInvalidBitmap with a short
// reason; sizes are checked against the file before anything is allocated.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct TDecodedBmp {
    int Width = 0;
    int Height = 0;
    std::size_t Stride = 0;
    std::vector<std::uint8_t> Pixels;
};

// The largest image accepted, in pixels per side and in all.
constexpr int MaxBmpSide = 32768;
constexpr std::int64_t MaxBmpPixels = std::int64_t(1) << 28;

std::size_t RowStride24(int Width);

TDecodedBmp DecodeBmp(std::span<const std::uint8_t> File);
