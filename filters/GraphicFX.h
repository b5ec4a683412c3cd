#pragma once
// Whole-image pixel filters on 24-bit bitmaps, working in place on the row
// memory through row tables. None of them reports an error; images under the
// sizes each filter needs are left as they are.
#include "TBitmap.h"

#include <cstdint>
#include <vector>

// A row table: element y is the address of the first byte of row y. It stays
// valid until its image is loaded or resized again.
using PixelArray = std::vector<std::uint8_t*>;

// A key colour, stored red first (the pixels are stored blue first).
struct TRGBKey {
    std::uint8_t R, G, B;
};

// The module's own row table, refilled from the image by InvertImage and
// MotionBlurImage at every call. They are not reentrant because of it.
extern PixelArray FilterRows;

// Sets Rows to Image's height and stores the address of each row in it.
void FillPixelArray(PixelArray& Rows, TBitmap& Image);

TRGBKey MakeRGBKey(std::uint8_t R, std::uint8_t G, std::uint8_t B);

// Complements the three bytes of every pixel that does not match Key.
void InvertImage(TBitmap& Image, TRGBKey Key);

// Turns every pixel that does not match Key into grey (sum + 1) div 3,
// through Rows, a current table of Image at least Height long.
void GrayscaleImage(TBitmap& Image, const PixelArray& Rows, TRGBKey Key);

// Blurs horizontally towards the left: p[x] = (3 p[x] + 2 p[x+1] + p[x+2]) div 6
// per channel, for rows 1 to Height - 2 and columns 1 to Width - 3.
void MotionBlurImage(TBitmap& Image);
