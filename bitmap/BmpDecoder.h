#pragma once
// Decodes a Windows BMP file held in memory into 24-bit pixels.
//
// Any file that is not a complete, consistent BMP throws EInvalidBitmap with
// a short reason; sizes are checked against the file and against MaxPixels
// before anything is allocated. An alpha channel, where a variant has one,
// is ignored.
#include "DecodedImage.h"

#include <span>

TDecodedImage DecodeBmp(std::span<const std::uint8_t> File, std::int64_t MaxPixels = MaxImagePixels);
