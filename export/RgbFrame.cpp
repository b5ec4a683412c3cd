/*
 * Enlarges a frame by repeating pixels: colours are widened a row at a time and that row copied
 * down, while alpha is looked up for each output pixel.
 */
#include "RgbFrame.h"

#include <algorithm>

TRgbFrame Enlarged(const TRgbFrame& Frame, int Scale)
{
    if (Scale <= 1)
        return Frame;
    TRgbFrame out { Frame.Width * Scale, Frame.Height * Scale, {}, {} };
    out.Rgb.resize(std::size_t(out.Width) * out.Height * 3);
    const std::size_t outRow = std::size_t(out.Width) * 3;
    for (int y = 0; y < Frame.Height; ++y) {
        std::uint8_t* first = out.Rgb.data() + std::size_t(y) * Scale * outRow;
        const std::uint8_t* in = Frame.Rgb.data() + std::size_t(y) * Frame.Width * 3;
        for (int x = 0; x < Frame.Width; ++x, in += 3)
            for (int i = 0; i < Scale; ++i)
                std::copy_n(in, 3, first + (std::size_t(x) * Scale + i) * 3);
        // With Scale 3, source row 2 fills output rows 6 to 8: row 6 is built above, then copied
        // twice.
        for (int i = 1; i < Scale; ++i)
            std::copy_n(first, outRow, first + i * outRow);
    }
    if (!Frame.Alpha.empty()) {
        out.Alpha.resize(std::size_t(out.Width) * out.Height);
        for (int y = 0; y < out.Height; ++y)
            for (int x = 0; x < out.Width; ++x)
                out.Alpha[std::size_t(y) * out.Width + x] = Frame.Alpha[std::size_t(y / Scale) * Frame.Width + x / Scale];
    }
    return out;
}
