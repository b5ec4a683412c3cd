#pragma once
// Invert and grey on 16-pixel blocks split into blue, green and red planes
// with SSSE3 byte shuffles: one compare per channel finds the key pixels,
// and the grey is summed per pixel rather than per byte. Used when the CPU
// has SSSE3 (any x86-64 of the last fifteen years); each returns how many
// bytes of the row it did in whole blocks.
#include "GraphicFX.h"

#include <cstddef>
#include <cstdint>

bool PlanarKernelsAvailable();
std::size_t InvertBlocksPlanar(std::uint8_t* Row, std::size_t Bytes, TRGBKey Key);
std::size_t GreyBlocksPlanar(std::uint8_t* Row, std::size_t Bytes, TRGBKey Key);

// The same with AVX2, two blocks at a time (and the last odd block as above).
bool WidePlanarKernelsAvailable();
std::size_t InvertBlocksPlanarWide(std::uint8_t* Row, std::size_t Bytes, TRGBKey Key);
std::size_t GreyBlocksPlanarWide(std::uint8_t* Row, std::size_t Bytes, TRGBKey Key);
