// The look steps: pixel by pixel, integer arithmetic with its rounding
// written out, so that a model can agree to the bit.
#include "LookKernels.h"
#include "SpellRun.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Writes a colour that a look step gives a pixel; pure white would be
// background, so it shows as red 254 instead.
void Put(std::uint8_t* P, int R, int G, int B)
{
    if (R == 255 && G == 255 && B == 255)
        R = 254;
    P[0] = std::uint8_t(B);
    P[1] = std::uint8_t(G);
    P[2] = std::uint8_t(R);
}

// Every pixel, row by row, white ones included: the steps decide by selects
// rather than branches what a white pixel keeps, since white and colour
// alternate at every edge of the sprite and a branch there mispredicts.
template <class TEach>
void EachPixelOfRows(TBitmap& Image, TEach&& Each)
{
    const int width = Image.Width(), height = Image.Height();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = Image.ScanLine(y);
        for (int x = 0; x < width; ++x)
            Each(row + 3 * x, x, y);
    }
}

// Writes a look step's colour (b, g, r) over a pixel that was (B, G, R),
// unless it was white, which stays; pure white shows as red 254.
inline void KeepWhite(std::uint8_t* P, std::uint8_t B, std::uint8_t G, std::uint8_t R, std::uint8_t NewB,
    std::uint8_t NewG, std::uint8_t NewR)
{
    const bool white = (B & G & R) == 255;
    NewR = std::uint8_t(NewR - ((NewB & NewG & NewR) == 255));
    P[0] = white ? B : NewB;
    P[1] = white ? G : NewG;
    P[2] = white ? R : NewR;
}


} // namespace

// Each channel's new value for each old one, worked out once a step: the
// pixels then take three table look-ups.
struct TChannelTables {
    std::array<std::uint8_t, 256> R, G, B;
};

template <class TChannel>
TChannelTables TablesOf(TRgb Colour, TChannel&& Channel)
{
    TChannelTables tables;
    for (int c = 0; c < 256; ++c) {
        tables.R[std::size_t(c)] = std::uint8_t(Channel(c, Colour.R));
        tables.G[std::size_t(c)] = std::uint8_t(Channel(c, Colour.G));
        tables.B[std::size_t(c)] = std::uint8_t(Channel(c, Colour.B));
    }
    return tables;
}

void TintImage(TBitmap& Image, TRgb Colour, int Weight, TBlend Blend)
{
    const int w = Weight;
    // Mix and add vectorise; multiply divides by 65280, and takes tables.
    if (Blend == TBlend::Mix || Blend == TBlend::Add) {
        const auto added = [w](int Into) { return std::uint8_t((Into * w + 128) >> 8); };
        for (int y = 0; y < Image.Height(); ++y) {
            std::uint8_t* const row = Image.ScanLine(y);
            if (Blend == TBlend::Mix)
                TintMixRows(&row, 1, std::size_t(Image.Width()), Colour.R, Colour.G, Colour.B, w);
            else
                TintAddRows(&row, 1, std::size_t(Image.Width()), added(Colour.R), added(Colour.G), added(Colour.B));
        }
        return;
    }
    const TChannelTables tables
        = TablesOf(Colour, [w](int C, int Into) { return (C * (65280 - w * (255 - Into)) + 32640) / 65280; });
    EachPixelOfRows(Image, [&](std::uint8_t* P, int, int) {
        const std::uint8_t b = P[0], g = P[1], r = P[2];
        KeepWhite(P, b, g, r, tables.B[b], tables.G[g], tables.R[r]);
    });
}

void RampImage(TBitmap& Image, const std::vector<TRgb>& Colours)
{
    // The colour of each lightness, worked out once a step.
    std::array<std::uint32_t, 256> ofLightness;
    for (std::size_t light = 0; light < 256; ++light) {
        const TRgb c = Colours[light * Colours.size() >> 8];
        std::uint8_t bytes[3];
        Put(bytes, c.R, c.G, c.B);
        ofLightness[light] = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16;
    }
    for (int y = 0; y < Image.Height(); ++y) {
        std::uint8_t* const row = Image.ScanLine(y);
        RampRows(&row, 1, std::size_t(Image.Width()), ofLightness.data());
    }
}

void OutlineImage(TBitmap& Image, std::vector<std::uint64_t>& Scratch, TRgb Colour, int Connect)
{
    // "Not white" flags, one bit a pixel, 64 to a word, for three rows in
    // turn and a fourth of none above and below the sprite, each with an
    // empty word on either side; a row's flags are taken before that row or
    // the one above it changes, so that the neighbours are read as they
    // were before the step. A word's neighbours then come by shifts.
    const int width = Image.Width(), height = Image.Height();
    const std::size_t words = (std::size_t(width) + 63) / 64, span = words + 2;
    Scratch.assign(4 * span, 0);
    auto flagsOf = [&](int Y) { return Scratch.data() + std::size_t(Y % 3) * span + 1; };
    const std::uint64_t* none = Scratch.data() + 3 * span + 1;
    auto takeFlags = [&](int Y) { NotWhiteFlags(Image.ScanLine(Y), std::size_t(width), flagsOf(Y)); };
    // The flags of the pixels left and right of each pixel of word I.
    auto sides = [](const std::uint64_t* F, std::size_t I) {
        return (F[I] << 1 | F[I - 1] >> 63) | (F[I] >> 1 | F[I + 1] << 63);
    };
    std::uint8_t colour[3];
    Put(colour, Colour.R, Colour.G, Colour.B);
    if (height > 0)
        takeFlags(0);
    for (int y = 0; y < height; ++y) {
        if (y + 1 < height)
            takeFlags(y + 1);
        const std::uint64_t* here = flagsOf(y);
        const std::uint64_t* above = y > 0 ? flagsOf(y - 1) : none;
        const std::uint64_t* below = y + 1 < height ? flagsOf(y + 1) : none;
        std::uint8_t* row = Image.ScanLine(y);
        for (std::size_t i = 0; i < words; ++i) {
            std::uint64_t near = sides(here, i) | above[i] | below[i];
            if (Connect == 8)
                near |= sides(above, i) | sides(below, i);
            // White pixels of the sprite next to one that is not; none past its width.
            std::uint64_t edge = near & ~here[i];
            if (i + 1 == words && width % 64 != 0)
                edge &= (std::uint64_t(1) << (width % 64)) - 1;
            for (; edge; edge &= edge - 1)
                std::memcpy(row + 3 * (64 * i + std::size_t(__builtin_ctzll(edge))), colour, 3);
        }
    }
}

void DissolveImage(TBitmap& Image, int Weight, std::uint32_t Seed, const std::optional<TRgb>& Edge, int EdgeWeight)
{
    std::uint8_t edge[3] = { 0, 0, 0 };
    if (Edge)
        Put(edge, Edge->R, Edge->G, Edge->B);
    // Without an edge no pixel is given its colour.
    const int edgeEnd = Edge ? Weight + EdgeWeight : Weight;
    const auto width = std::uint32_t(Image.Width());
    for (int y = 0; y < Image.Height(); ++y) {
        std::uint8_t* const row = Image.ScanLine(y);
        DissolveRows(&row, 1, width, Seed * 0x9E3779B9u, width, std::size_t(y), Weight, edgeEnd,
            std::uint32_t(edge[0]) | std::uint32_t(edge[1]) << 8 | std::uint32_t(edge[2]) << 16);
    }
}
