#pragma once
// The look steps' pixel loops that vectorise, on Highway like the filters'
// (FilterKernels.h: the same targets, rows and reads past a row's end). A
// look step leaves white pixels (255, 255, 255) alone and shows a pixel it
// would make pure white as red 254, green 255, blue 255.
#include <cstddef>
#include <cstdint>

// Each channel c of every non-white pixel becomes
// c + (((Into - c) * Weight + 128) >> 8), the shift rounding down, for
// Weight from 0 to 256 and Into the colour's channel.
void TintMixRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, std::uint8_t IntoR, std::uint8_t IntoG,
    std::uint8_t IntoB, int Weight);
// Each channel of every non-white pixel becomes min(255, c + Add) with that
// channel's Add.
void TintAddRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, std::uint8_t AddR, std::uint8_t AddG,
    std::uint8_t AddB);
// Every non-white pixel takes the colour Colours[light] (0xRRGGBB, never
// pure white) of its lightness light = (77 r + 150 g + 29 b + 128) >> 8.
void RampRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, const std::uint32_t* Colours);
// Pixel x of row y (counted from FirstRow) hashes Base + y * Pitch + x
// (32-bit wrap) through Mix; v is the hash's top byte. A non-white pixel
// with v < Weight turns white; with Weight <= v < EdgeEnd it takes the
// colour Edge (0xRRGGBB, never pure white).
void DissolveRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, std::uint32_t Base, std::uint32_t Pitch,
    std::size_t FirstRow, int Weight, int EdgeEnd, std::uint32_t Edge);

// Bit x of Flags (64 a word, the lowest first) says whether pixel x of Row
// is not white; bits from Width up to the words' end are 0. Flags holds
// (Width + 63) / 64 words.
void NotWhiteFlags(const std::uint8_t* Row, std::size_t Width, std::uint64_t* Flags);

// The hash that dissolve draws its pixels with.
inline std::uint32_t DissolveMix(std::uint32_t N)
{
    N ^= N >> 16;
    N *= 0x7FEB352Du;
    N ^= N >> 15;
    N *= 0x846CA68Bu;
    N ^= N >> 16;
    return N;
}
