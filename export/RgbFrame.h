#pragma once
// A frame as the exports write it: Width x Height pixels, rows top first,
// three bytes a pixel in the order red, green, blue, with no padding; and
// where the frame has see-through pixels, one alpha byte a pixel beside.
#include <cstdint>
#include <vector>

struct TRgbFrame {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgb;
    std::vector<std::uint8_t> Alpha; // empty: every pixel opaque

    bool operator==(const TRgbFrame&) const = default;
};

// The frame with every pixel an exact Scale x Scale block.
TRgbFrame Enlarged(const TRgbFrame& Frame, int Scale);
