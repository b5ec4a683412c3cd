#pragma once
// The one way the programs turn an image file's bytes into 24-bit pixels.
//
// The format is told by the file's first bytes, never by its name: a PNG
// signature goes to libpng, anything else to our own BMP decoder (which
// refuses what is not a BMP). Transparent pixels of a PNG take the colour
// Matte. Every failure throws EInvalidBitmap, with a reason for tests and
// debugging; images over MaxPixels pixels are refused before their pixels
// are allocated.
#include "DecodedImage.h"
#include "TColor.h"

#include <span>
#include <string>
#include <vector>

// The bytes of the image file named: ECannotOpenFile when it cannot be read
// (or is no regular file), EInvalidBitmap when it is too large to be one.
std::vector<std::uint8_t> ReadImageFile(const std::string& FileName);

TDecodedImage DecodeImage(std::span<const std::uint8_t> File, TColor Matte = clWhite,
    std::int64_t MaxPixels = MaxImagePixels);
