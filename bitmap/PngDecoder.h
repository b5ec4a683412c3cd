#pragma once
// Decodes a PNG file held in memory into 24-bit pixels, through libpng.
//
// Every colour type and bit depth is accepted: palette, grey and RGB, with
// or without alpha or a tRNS chunk, 1 to 16 bits, interlaced or not; 16-bit
// channels are rounded to 8 bits. A pixel whose alpha is below 128 takes the
// colour Matte, any other keeps its colour and drops its alpha. A file that
// libpng does not read to its end without an error (a truncated file, a bad
// CRC in any chunk, a bad checksum or size) throws EInvalidBitmap with
// libpng's reason: there is never a partly filled image.
#include "DecodedImage.h"
#include "TColor.h"

#include <span>

bool HasPngSignature(std::span<const std::uint8_t> File);

TDecodedImage DecodePng(std::span<const std::uint8_t> File, TColor Matte, std::int64_t MaxPixels = MaxImagePixels);
