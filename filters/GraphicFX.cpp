#include "GraphicFX.h"

PixelArray FilterRows;

namespace {

bool Matches(const std::uint8_t* Pixel, TRGBKey Key)
{
    return Pixel[0] == Key.B && Pixel[1] == Key.G && Pixel[2] == Key.R;
}

} // namespace

void FillPixelArray(PixelArray& Rows, TBitmap& Image)
{
    Rows.resize(std::size_t(Image.Height()));
    for (int y = 0; y < Image.Height(); ++y)
        Rows[std::size_t(y)] = Image.ScanLine(y);
}

TRGBKey MakeRGBKey(std::uint8_t R, std::uint8_t G, std::uint8_t B) { return { R, G, B }; }

void InvertImage(TBitmap& Image, TRGBKey Key)
{
    FillPixelArray(FilterRows, Image);
    const int width = Image.Width();
    for (std::uint8_t* row : FilterRows) {
        for (std::uint8_t* p = row; p < row + 3 * width; p += 3) {
            if (Matches(p, Key))
                continue;
            p[0] = std::uint8_t(~p[0]);
            p[1] = std::uint8_t(~p[1]);
            p[2] = std::uint8_t(~p[2]);
        }
    }
}

void GrayscaleImage(TBitmap& Image, const PixelArray& Rows, TRGBKey Key)
{
    const int width = Image.Width();
    for (int y = 0; y < Image.Height(); ++y) {
        std::uint8_t* row = Rows[std::size_t(y)];
        for (std::uint8_t* p = row; p < row + 3 * width; p += 3) {
            if (Matches(p, Key))
                continue;
            const auto grey = std::uint8_t((p[0] + p[1] + p[2] + 1) / 3);
            p[0] = p[1] = p[2] = grey;
        }
    }
}

void MotionBlurImage(TBitmap& Image)
{
    FillPixelArray(FilterRows, Image);
    const int width = Image.Width(), height = Image.Height();
    if (height < 3 || width < 4)
        return;
    // Within a row the channels never mix, so the row is a byte stream: byte i
    // takes in bytes i + 3 and i + 6, which this pass has not written yet.
    const std::size_t first = 3, end = 3 * std::size_t(width - 2);
    for (int y = 1; y < height - 1; ++y) {
        std::uint8_t* p = FilterRows[std::size_t(y)];
        for (std::size_t i = first; i < end; ++i)
            p[i] = std::uint8_t((3 * p[i] + 2 * p[i + 3] + p[i + 6]) / 6);
    }
}
