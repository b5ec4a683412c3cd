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

void SwapImage(TBitmap& Image, const std::vector<std::pair<TRgb, TRgb>>& Pairs)
{
    // The first colours sorted, as 0xRRGGBB, with their new bytes; a filter
    // of their top four bits a channel spares most pixels the search.
    struct TPair {
        std::uint32_t From;
        std::uint8_t To[3];
    };
    std::array<TPair, 64> pairs {};
    std::array<std::uint64_t, 64> maybe {};
    const std::size_t count = std::min<std::size_t>(Pairs.size(), pairs.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto& [from, to] = Pairs[i];
        pairs[i].From = std::uint32_t(from.R) << 16 | std::uint32_t(from.G) << 8 | from.B;
        Put(pairs[i].To, to.R, to.G, to.B);
        const std::uint32_t top = (from.R >> 4) << 8 | (from.G >> 4) << 4 | (from.B >> 4);
        maybe[top >> 6] |= std::uint64_t(1) << (top & 63);
    }
    std::sort(pairs.begin(), pairs.begin() + std::ptrdiff_t(count),
        [](const TPair& A, const TPair& B) { return A.From < B.From; });
    // The new bytes for a colour, or none: white stays even where a pair
    // names it.
    auto swapped = [&](std::uint32_t Colour) -> const std::uint8_t* {
        const std::uint32_t top = (Colour >> 20 & 15) << 8 | (Colour >> 12 & 15) << 4 | (Colour >> 4 & 15);
        if (Colour == 0xFFFFFFu || !(maybe[top >> 6] >> (top & 63) & 1))
            return nullptr;
        const auto found = std::lower_bound(pairs.begin(), pairs.begin() + std::ptrdiff_t(count), Colour,
            [](const TPair& Pair, std::uint32_t C) { return Pair.From < C; });
        return found != pairs.begin() + std::ptrdiff_t(count) && found->From == Colour ? found->To : nullptr;
    };
    // Art comes in runs of one colour: the last colour's answer is kept.
    std::uint32_t last = 0xFFFFFFu;
    const std::uint8_t* lastTo = nullptr;
    EachPixelOfRows(Image, [&](std::uint8_t* P, int, int) {
        const std::uint32_t colour = std::uint32_t(P[2]) << 16 | std::uint32_t(P[1]) << 8 | P[0];
        if (colour != last) {
            last = colour;
            lastTo = swapped(colour);
        }
        if (lastTo)
            std::memcpy(P, lastTo, 3);
    });
}

namespace {

// floor(256 d / c) for every c from 1 to 255 and d from -c to c, worked out
// once: the hue's one division, which the pixels then look up.
const std::vector<std::int16_t>& HueSteps()
{
    static const std::vector<std::int16_t> steps = [] {
        std::vector<std::int16_t> table(256 * 511);
        for (int c = 1; c < 256; ++c)
            for (int d = -c; d <= c; ++d) {
                const int n = 256 * d;
                table[std::size_t(c * 511 + d + 255)] = std::int16_t(n >= 0 ? n / c : -((-n + c - 1) / c));
            }
        return table;
    }();
    return steps;
}

} // namespace

void HueImage(TBitmap& Image, int Degrees)
{
    // The table is made at the step's first tick, whatever its degrees, so
    // that no later tick allocates.
    const std::vector<std::int16_t>& steps = HueSteps();
    if (Degrees % 360 == 0)
        return;
    // The shift in 1/1536 of a turn: floor((1536 * degrees * 2 + 360) / 720).
    const int twice = 1536 * Degrees * 2 + 360;
    const int shift = twice >= 0 ? twice / 720 : -((-twice + 719) / 720);
    // Art comes in runs of one colour: the last colour's answer is kept.
    std::uint8_t lastFrom[3] = { 255, 255, 255 }, lastTo[3] = { 255, 255, 255 };
    EachPixelOfRows(Image, [&](std::uint8_t* P, int, int) {
        if (std::memcmp(P, lastFrom, 3) == 0) {
            std::memcpy(P, lastTo, 3);
            return;
        }
        std::memcpy(lastFrom, P, 3);
        const int b = P[0], g = P[1], r = P[2];
        const int high = std::max({ r, g, b }), low = std::min({ r, g, b }), c = high - low;
        if (c == 0) {
            std::memcpy(lastTo, P, 3);
            return; // grey, white among them, stays
        }
        const std::int16_t* of = steps.data() + c * 511 + 255;
        int h = high == r ? of[g - b] : high == g ? 512 + of[b - r] : 1024 + of[r - g];
        if (h < 0)
            h += 1536;
        h = ((h + shift) % 1536 + 1536) % 1536;
        const int k = h >> 8, f = h & 255, part = (c * f + 128) >> 8;
        const int up = low + part, down = high - part;
        static constexpr int Sector[6][3] = { { 0, 1, 2 }, { 3, 0, 2 }, { 2, 0, 1 }, { 2, 3, 0 }, { 1, 2, 0 }, { 0, 2, 3 } };
        // Each sector's (r, g, b) as indices into (M, up, m, down).
        const int values[4] = { high, up, low, down };
        Put(P, values[Sector[k][0]], values[Sector[k][1]], values[Sector[k][2]]);
        std::memcpy(lastTo, P, 3);
    });
}
