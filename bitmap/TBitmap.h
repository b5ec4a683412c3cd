#pragma once
// A 24-bit image in memory, free of any windowing library.
//
// Rows are numbered from the top; pixel x of a row is bytes 3x, 3x + 1 and
// 3x + 2 of it, blue, green, red. Each row is padded to a multiple of four
// bytes, and the pixel memory starts on a 64-byte boundary and runs on for
// PixelSlack bytes after the last row: vector kernels may read the padding
// and the slack, and nothing writes them. ScanLine(y) stays valid
// until the bitmap is loaded or resized again, which replaces its memory.
// LoadFromFile reads a BMP or PNG file (told apart by its first bytes); the
// transparent pixels of a PNG take the colour Matte (white unless set). It
// throws ECannotOpenFile or EInvalidBitmap and then leaves the bitmap exactly
// as it was.
#include "DecodedImage.h"
#include "TColor.h"
#include "TObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCanvas;

class TBitmap : public TObject {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::size_t Stride() const { return stride_; }
    std::uint8_t* ScanLine(int Y) { return pixels_.data() + std::size_t(Y) * stride_; }
    const std::uint8_t* ScanLine(int Y) const { return pixels_.data() + std::size_t(Y) * stride_; }

    // Replaces the pixels with Width x Height pixels of Fill.
    void SetSize(int Width, int Height, TColor Fill = clWhite);
    void LoadFromFile(const std::string& FileName);
    // Takes Source's size and pixels; keeps its own transparency and matte.
    void Assign(const TBitmap& Source);
    // Takes a decoded image's pixels, as a load would.
    void TakeImage(TDecodedImage Image);

    TColor Matte() const { return matte_; }
    void SetMatte(TColor Color) { matte_ = Color; }

    TColor TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(TColor Color) { transparentColor_ = Color; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool On) { transparent_ = On; }

    TCanvas* Canvas();

private:
    int width_ = 0;
    int height_ = 0;
    std::size_t stride_ = 0;
    TPixelBuffer pixels_;
    TColor transparentColor_ = clBlack;
    TColor matte_ = clWhite;
    bool transparent_ = false;
    std::unique_ptr<TCanvas> canvas_;
};
