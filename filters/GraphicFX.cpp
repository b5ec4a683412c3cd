/*
 * Builds row tables from a bitmap and hands them to the row kernels, which change the pixels in
 * place. InvertImage and MotionBlurImage refill the shared FilterRows first; GrayscaleImage relies
 * on the table its caller passes.
 */
#include "GraphicFX.h"

#include "FilterKernels.h"

PixelArray FilterRows;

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
    if (Image.Width() > 0)
        InvertRows(FilterRows.data(), FilterRows.size(), std::size_t(Image.Width()), Key);
}

void GrayscaleImage(TBitmap& Image, const PixelArray& Rows, TRGBKey Key)
{
    if (Image.Width() > 0 && Image.Height() > 0)
        GreyRows(Rows.data(), std::size_t(Image.Height()), std::size_t(Image.Width()), Key);
}

void MotionBlurImage(TBitmap& Image)
{
    FillPixelArray(FilterRows, Image);
    const int width = Image.Width(), height = Image.Height();
    // Must come before the call: a height of 1 would turn height - 2 into a huge std::size_t row
    // count.
    if (height < 3 || width < 4)
        return;
    // Rows 1 to Height - 2; the first and the last keep their values.
    BlurRows(FilterRows.data() + 1, std::size_t(height - 2), std::size_t(width));
}
