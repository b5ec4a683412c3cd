#pragma once
// Whole-row kernels for CPUs with AVX-512 (byte and word operations, and
// the byte permute). A 64-byte vector holds 21 whole pixels; the key test
// is one byte compare into a mask register, combined per pixel with three
// shifts of that mask in a general register, and the pixels that change are
// blended into the loaded ones. Byte permutes gather each pixel's channels
// for the grey and the right-hand neighbours for the blur. Each does the
// whole row it is given, its last pixels included.
#include "GraphicFX.h"

#include <cstddef>
#include <cstdint>

bool MaskKernelsAvailable();
std::size_t InvertRowMasked(std::uint8_t* Row, std::size_t Bytes, TRGBKey Key);
std::size_t GreyRowMasked(std::uint8_t* Row, std::size_t Bytes, TRGBKey Key);

// The blur of bytes First to End - 1 of a row, each from itself and the
// bytes 3 and 6 to its right as they were before the call.
// Returns End.
std::size_t BlurRowMasked(std::uint8_t* Row, std::size_t First, std::size_t End);
