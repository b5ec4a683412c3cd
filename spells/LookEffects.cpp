// The look steps: pixel by pixel, integer arithmetic with its rounding
// written out, so that a model can agree to the bit.
#include "SpellRun.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Whether the pixel is white, in one compare of its bytes read as one word;
// the byte after the pixel is read too, which every bitmap's row or slack
// holds.
bool IsWhiteWord(const std::uint8_t* P)
{
    std::uint32_t word;
    std::memcpy(&word, P, 4);
    return (word & 0xFFFFFFu) == 0xFFFFFFu;
}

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

template <class TEach>
void EachNonWhitePixel(TBitmap& Image, TEach&& Each)
{
    const int width = Image.Width(), height = Image.Height();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = Image.ScanLine(y);
        for (int x = 0; x < width; ++x)
            if (!IsWhiteWord(row + 3 * x))
                Each(row + 3 * x, x, y);
    }
}

std::uint32_t Mix(std::uint32_t N)
{
    N ^= N >> 16;
    N *= 0x7FEB352Du;
    N ^= N >> 15;
    N *= 0x846CA68Bu;
    N ^= N >> 16;
    return N;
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
    TChannelTables tables;
    switch (Blend) {
    case TBlend::Mix:
        tables = TablesOf(Colour, [w](int C, int Into) { return C + (((Into - C) * w + 128) >> 8); }); // >> rounds down
        break;
    case TBlend::Add:
        tables = TablesOf(Colour, [w](int C, int Into) { return std::min(255, C + ((Into * w + 128) >> 8)); });
        break;
    case TBlend::Multiply:
        tables = TablesOf(Colour, [w](int C, int Into) { return (C * (65280 - w * (255 - Into)) + 32640) / 65280; });
        break;
    }
    EachNonWhitePixel(Image, [&](std::uint8_t* P, int, int) {
        Put(P, tables.R[P[2]], tables.G[P[1]], tables.B[P[0]]);
    });
}

void RampImage(TBitmap& Image, const std::vector<TRgb>& Colours)
{
    // The bytes of each lightness's colour, worked out once a step.
    std::array<std::array<std::uint8_t, 3>, 256> ofLightness;
    for (std::size_t light = 0; light < 256; ++light) {
        const TRgb c = Colours[light * Colours.size() >> 8];
        Put(ofLightness[light].data(), c.R, c.G, c.B);
    }
    EachNonWhitePixel(Image, [&](std::uint8_t* P, int, int) {
        std::memcpy(P, ofLightness[std::size_t((77 * P[2] + 150 * P[1] + 29 * P[0] + 128) >> 8)].data(), 3);
    });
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
    auto takeFlags = [&](int Y) {
        std::uint64_t* flags = flagsOf(Y);
        std::fill(flags, flags + words, 0);
        const std::uint8_t* row = Image.ScanLine(Y);
        for (int x = 0; x < width; ++x)
            flags[x >> 6] |= std::uint64_t(!IsWhiteWord(row + 3 * x)) << (x & 63);
    };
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
    const auto width = std::uint32_t(Image.Width());
    const std::uint32_t base = Seed * 0x9E3779B9u;
    EachNonWhitePixel(Image, [&](std::uint8_t* P, int X, int Y) {
        const int v = int(Mix(base + std::uint32_t(Y) * width + std::uint32_t(X)) >> 24);
        if (v < Weight)
            P[0] = P[1] = P[2] = 255; // background
        else if (Edge && v < Weight + EdgeWeight)
            Put(P, Edge->R, Edge->G, Edge->B);
    });
}
