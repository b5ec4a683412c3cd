#pragma once
// The blur of a row on AVX2: each 32-byte chunk is loaded once and the bytes
// 3 and 6 to its right are shifted in from the next chunk in registers, the
// sums 3a + 2b + c taken by multiply-adds in 16 bits. It runs where the AVX2
// planar kernels do (see WidePlanarKernelsAvailable).
#include <cstddef>
#include <cstdint>

// Blurs bytes First onwards of a row that ends at byte End + 6, in whole
// chunks, and returns where it stopped; the caller does the rest, up to End.
std::size_t BlurRowWide(std::uint8_t* Row, std::size_t First, std::size_t End);
