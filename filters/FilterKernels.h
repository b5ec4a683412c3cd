#pragma once
// The filters' pixel loops, written once on Highway and compiled for every
// target of the CPU family (SSSE3, SSE4, AVX2, AVX-512 with and without
// VBMI on x86; NEON and SVE on ARM); the best one the CPU runs is chosen at
// the first call. Each works on whole rows through a row table, pixel x at
// bytes 3x to 3x + 2 (blue, green, red). They write no byte past a row's
// last pixel, but may read up to PixelSlack bytes past it (DecodedImage.h):
// the rows must be a bitmap's, whose memory holds them.
#include "GraphicFX.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Complements every pixel of each row that does not match Key.
void InvertRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, TRGBKey Key);
// Writes (blue + green + red + 1) div 3 into every pixel that does not match Key.
void GreyRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, TRGBKey Key);
// Pixels 1 to Width - 3 of each row, from left to right, each channel
// (3 p[x] + 2 p[x + 1] + p[x + 2]) div 6 of the values before the call.
// Width is at least 4.
void BlurRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width);
