// The look steps that look at other pixels than the one they change: the
// outline and the shadow, from "not white" flags one bit a pixel, 64 to a
// word, taken before the step writes; and shake, which moves the picture.
#include "LookKernels.h"
#include "SpellRun.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes a look step's colour; pure white would be background, so it shows
// as red 254 instead.
void PutColour(std::uint8_t* P, TRgb Colour)
{
    P[0] = Colour.B;
    P[1] = Colour.G;
    P[2] = Colour.R == 255 && Colour.G == 255 && Colour.B == 255 ? 254 : Colour.R;
}

// The image's flags, a row of Words words each, with the bits past the
// last pixel 0.
struct TFlags {
    std::uint64_t* Bits;
    std::size_t Words;
    std::uint64_t* Row(int Y) const { return Bits + std::size_t(Y) * Words; }
};

// Colours every pixel whose bit is set in Which.
void ColourWhere(TBitmap& Image, const TFlags& Which, TRgb Colour)
{
    std::uint8_t colour[3];
    PutColour(colour, Colour);
    for (int y = 0; y < Image.Height(); ++y) {
        std::uint8_t* row = Image.ScanLine(y);
        const std::uint64_t* bits = Which.Row(y);
        for (std::size_t i = 0; i < Which.Words; ++i)
            for (std::uint64_t set = bits[i]; set; set &= set - 1)
                std::memcpy(row + 3 * (64 * i + std::size_t(__builtin_ctzll(set))), colour, 3);
    }
}

// One step of growth of the set bits: to the four neighbours, or with the
// diagonals to the eight, of From into To (which may not be From). Outside
// the image counts as Outside (all ones, or none).
void Grow(const TFlags& From, const TFlags& To, int Width, int Height, int Connect, bool Outside, std::uint64_t* Row)
{
    const std::uint64_t pad = Outside ? ~std::uint64_t(0) : 0;
    const std::size_t words = From.Words;
    const std::uint64_t last = Width % 64 ? (std::uint64_t(1) << (Width % 64)) - 1 : ~std::uint64_t(0);
    // A row's bits with their left and right neighbours', bits past the end
    // standing for Outside.
    auto sides = [&](const std::uint64_t* F, std::size_t I) {
        const std::uint64_t here = I + 1 == words ? (F[I] & last) | (pad & ~last) : F[I];
        const std::uint64_t before = I == 0 ? pad : F[I - 1];
        const std::uint64_t after = I + 1 == words ? pad : I + 2 == words ? (F[I + 1] & last) | (pad & ~last) : F[I + 1];
        return here | here << 1 | before >> 63 | here >> 1 | after << 63;
    };
    for (int y = 0; y < Height; ++y) {
        const std::uint64_t* here = From.Row(y);
        const std::uint64_t* above = y > 0 ? From.Row(y - 1) : nullptr;
        const std::uint64_t* below = y + 1 < Height ? From.Row(y + 1) : nullptr;
        for (std::size_t i = 0; i < words; ++i) {
            std::uint64_t grown = sides(here, i);
            if (Connect == 8) {
                grown |= above ? sides(above, i) : pad;
                grown |= below ? sides(below, i) : pad;
            } else {
                grown |= above ? above[i] : pad;
                grown |= below ? below[i] : pad;
            }
            Row[i] = grown;
        }
        std::uint64_t* to = To.Row(y);
        std::copy(Row, Row + words, to);
        to[words - 1] &= last;
    }
}

} // namespace

void OutlineImage(TBitmap& Image, std::vector<std::uint64_t>& Scratch, TRgb Colour, int Connect, int Width, bool Inside)
{
    // The flags of the pixels the outline grows from (not white outside,
    // white inside, where the image's surroundings count as white too),
    // grown Width steps: each step reaches the next ring of the metric, the
    // square of 8-neighbours or the diamond of 4.
    const int width = Image.Width(), height = Image.Height();
    if (width == 0 || height == 0)
        return;
    const std::size_t words = (std::size_t(width) + 63) / 64, plane = words * std::size_t(height);
    Scratch.resize(3 * plane + words);
    const TFlags source { Scratch.data(), words }, a { Scratch.data() + plane, words }, b { Scratch.data() + 2 * plane, words };
    std::uint64_t* row = Scratch.data() + 3 * plane;
    for (int y = 0; y < height; ++y) {
        NotWhiteFlags(Image.ScanLine(y), std::size_t(width), source.Row(y));
        if (Inside) {
            std::uint64_t* flags = source.Row(y);
            for (std::size_t i = 0; i < words; ++i)
                flags[i] = ~flags[i];
            if (width % 64)
                flags[words - 1] &= (std::uint64_t(1) << (width % 64)) - 1;
        }
    }
    const TFlags* grown = &source;
    for (int step = 0; step < Width; ++step) {
        const TFlags& into = grown == &a ? b : a;
        Grow(*grown, into, width, height, Connect, Inside, row);
        grown = &into;
    }
    // The ring: grown, but not where it grew from.
    for (std::size_t i = 0; i < plane; ++i)
        grown->Bits[i] &= ~source.Bits[i];
    ColourWhere(Image, *grown, Colour);
}

void ShadowImage(TBitmap& Image, std::vector<std::uint64_t>& Scratch, TRgb Colour, int Dx, int Dy)
{
    const int width = Image.Width(), height = Image.Height();
    if (width == 0 || height == 0)
        return;
    const std::size_t words = (std::size_t(width) + 63) / 64, plane = words * std::size_t(height);
    Scratch.assign(2 * plane, 0);
    const TFlags source { Scratch.data(), words }, shadow { Scratch.data() + plane, words };
    for (int y = 0; y < height; ++y)
        NotWhiteFlags(Image.ScanLine(y), std::size_t(width), source.Row(y));
    // Bit x of row y of the shadow is bit x - Dx of row y - Dy of the
    // flags, and only where that lies in the image; then only white pixels.
    const int shift = Dx >= 0 ? Dx : -Dx;
    for (int y = 0; y < height; ++y) {
        const int from = y - Dy;
        if (from < 0 || from >= height)
            continue;
        const std::uint64_t* in = source.Row(from);
        std::uint64_t* out = shadow.Row(y);
        for (std::size_t i = 0; i < words; ++i) {
            std::uint64_t bits;
            if (Dx >= 0)
                bits = in[i] << shift | (i > 0 && shift ? in[i - 1] >> (64 - shift) : 0);
            else
                bits = in[i] >> shift | (i + 1 < words && shift ? in[i + 1] << (64 - shift) : 0);
            out[i] = bits & ~source.Row(y)[i];
        }
        if (width % 64)
            out[words - 1] &= (std::uint64_t(1) << (width % 64)) - 1;
    }
    ColourWhere(Image, shadow, Colour);
}

std::pair<int, int> ShakeOffset(std::uint32_t Seed, int Distance, int T)
{
    const std::uint32_t h = DissolveMix(Seed * 2654435769u + std::uint32_t(T));
    const auto n = std::uint32_t(2 * Distance + 1);
    return { int(h % n) - Distance, int((h >> 16) % n) - Distance };
}

void ShiftImage(TBitmap& Image, TBitmap& Source, int Dx, int Dy)
{
    const int width = Image.Width(), height = Image.Height();
    Source.Assign(Image);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = Image.ScanLine(y);
        std::memset(row, 255, std::size_t(width) * 3);
        const int from = y - Dy;
        if (from < 0 || from >= height)
            continue;
        // Pixel x takes the input's x - Dx, where that lies in the image.
        const int first = std::max(0, Dx), end = std::min(width, width + Dx);
        if (first < end)
            std::memcpy(row + 3 * first, Source.ScanLine(from) + 3 * (first - Dx), std::size_t(end - first) * 3);
    }
}
