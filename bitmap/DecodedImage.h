#pragma once
// What every image decoder produces: 24-bit pixels, rows top first, each row
// padded to a multiple of four bytes (Stride), pixel x at bytes 3x, 3x + 1,
// 3x + 2 as blue, green, red.
#include <cstddef>
#include <cstdint>
#include <vector>

struct TDecodedImage {
    int Width = 0;
    int Height = 0;
    std::size_t Stride = 0;
    std::vector<std::uint8_t> Pixels;
};

// The largest image accepted, in pixels per side and, by default, in all.
// A caller may pass a smaller pixel budget (the fuzzer does).
constexpr int MaxImageSide = 32768;
constexpr std::int64_t MaxImagePixels = std::int64_t(1) << 28;

std::size_t RowStride24(int Width);
