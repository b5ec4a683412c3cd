#pragma once
// The keyed draw's pixel loop, on Highway like the filters (see
// FilterKernels.h): the best target the CPU runs, chosen at the first call.
// Its loads may take in bytes past a row's last pixel, up to PixelSlack
// (DecodedImage.h), as every bitmap's memory holds; it never writes them.
#include <cstddef>
#include <cstdint>

// Copies Rows rows of Pixels pixels from Source to Target (each row Stride
// bytes after the one before), leaving out every source pixel equal to the
// key, where the target keeps its own.
void DrawKeyedRows(std::uint8_t* Target, std::size_t TargetStride, const std::uint8_t* Source, std::size_t SourceStride,
    std::size_t Pixels, std::size_t Rows, std::uint8_t Blue, std::uint8_t Green, std::uint8_t Red);
