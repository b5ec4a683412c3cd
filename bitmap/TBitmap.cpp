/*
 * Keeps the size, the row stride and the pixel buffer of an image in step: whatever replaces one
 * replaces all.
 */
#include "TBitmap.h"

#include "BitmapErrors.h"
#include "ImageDecoder.h"
#include "TCanvas.h"

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int Width, int Height, TColor Fill)
{
    // One side of zero or less makes both zero.
    if (Width <= 0 || Height <= 0)
        Width = Height = 0;
    width_ = Width;
    height_ = Height;
    stride_ = RowStride24(Width);
    pixels_.assign(PixelBytes(stride_, std::size_t(Height)), 0);
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* row = ScanLine(y);
        for (int x = 0; x < Width; ++x) {
            row[3 * x] = BlueOf(Fill);
            row[3 * x + 1] = GreenOf(Fill);
            row[3 * x + 2] = RedOf(Fill);
        }
    }
}

void TBitmap::LoadFromFile(const std::string& FileName)
{
    // Reading and decoding finish before TakeImage changes any member, so a failure leaves the old
    // picture.
    try {
        const std::vector<std::uint8_t> bytes = ReadImageFile(FileName);
        TakeImage(DecodeImage(bytes, matte_));
    } catch (const std::bad_alloc&) {
        throw EFileTooLargeToHold(FileName);
    }
}

void TBitmap::TakeImage(TDecodedImage Image)
{
    width_ = Image.Width;
    height_ = Image.Height;
    stride_ = Image.Stride;
    pixels_ = std::move(Image.Pixels);
}

void TBitmap::Assign(const TBitmap& Source)
{
    // Matte and transparency are not copied.
    if (&Source == this)
        return;
    width_ = Source.width_;
    height_ = Source.height_;
    stride_ = Source.stride_;
    pixels_ = Source.pixels_;
}

TCanvas* TBitmap::Canvas()
{
    // Made at the first request; it refers to this bitmap, which owns it.
    if (!canvas_)
        canvas_ = std::make_unique<TCanvas>(*this);
    return canvas_.get();
}
