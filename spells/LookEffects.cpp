// The look steps: pixel by pixel, integer arithmetic with its rounding
// written out, so that a model can agree to the bit.
#include "SpellRun.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsWhite(const std::uint8_t* P) { return P[0] == 255 && P[1] == 255 && P[2] == 255; }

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
    for (int y = 0; y < Image.Height(); ++y) {
        std::uint8_t* row = Image.ScanLine(y);
        for (int x = 0; x < Image.Width(); ++x)
            if (!IsWhite(row + 3 * x))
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

void TintImage(TBitmap& Image, TRgb Colour, int Weight, TBlend Blend)
{
    const int w = Weight;
    auto channel = [&](int C, int Into) {
        switch (Blend) {
        case TBlend::Mix:
            return C + (((Into - C) * w + 128) >> 8); // >> rounds down, also below 0
        case TBlend::Add:
            return std::min(255, C + ((Into * w + 128) >> 8));
        case TBlend::Multiply:
            return (C * (65280 - w * (255 - Into)) + 32640) / 65280;
        }
        return C;
    };
    EachNonWhitePixel(Image, [&](std::uint8_t* P, int, int) {
        Put(P, channel(P[2], Colour.R), channel(P[1], Colour.G), channel(P[0], Colour.B));
    });
}

void RampImage(TBitmap& Image, const std::vector<TRgb>& Colours)
{
    const int n = int(Colours.size());
    EachNonWhitePixel(Image, [&](std::uint8_t* P, int, int) {
        const int light = (77 * P[2] + 150 * P[1] + 29 * P[0] + 128) >> 8;
        const TRgb c = Colours[std::size_t(light * n >> 8)];
        Put(P, c.R, c.G, c.B);
    });
}

void OutlineImage(TBitmap& Image, TBitmap& Scratch, TRgb Colour, int Connect)
{
    Scratch.Assign(Image); // the neighbours as they were before the step
    const int width = Image.Width(), height = Image.Height();
    auto nonWhite = [&](int X, int Y) {
        return X >= 0 && Y >= 0 && X < width && Y < height && !IsWhite(Scratch.ScanLine(Y) + 3 * X);
    };
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = Image.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (!IsWhite(Scratch.ScanLine(y) + 3 * x))
                continue;
            bool edge = nonWhite(x - 1, y) || nonWhite(x + 1, y) || nonWhite(x, y - 1) || nonWhite(x, y + 1);
            if (!edge && Connect == 8)
                edge = nonWhite(x - 1, y - 1) || nonWhite(x + 1, y - 1) || nonWhite(x - 1, y + 1) || nonWhite(x + 1, y + 1);
            if (edge)
                Put(row + 3 * x, Colour.R, Colour.G, Colour.B);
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
