// The look steps' kernels on Highway, compiled once per target as the
// filters' are (FilterKernels.cpp).
#include "LookKernels.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each further target, so the name has to
// stay this file's own; everything outside the HWY_ONCE block below is compiled in every one of
// those passes.
#define HWY_TARGET_INCLUDE "LookKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "PlainLoopTargets.h"

#include "PixelLayouts-inl.h"

// From here to HWY_AFTER_NAMESPACE functions are compiled with the current target's instructions.
// HWY_NAMESPACE is a different name for each target, which lets the same function names exist side
// by side.
HWY_BEFORE_NAMESPACE();
namespace kestrin_filters {
namespace HWY_NAMESPACE {

#if KESTRIN_PLAIN_LOOPS

// Plain loops, the rules as they stand.
template <class TPixel>
void EachNonWhite(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, const TPixel& Pixel)
{
    for (std::size_t y = 0; y < Count; ++y)
        for (std::size_t x = 0; x < Width; ++x) {
            // Rows are reached through the table, three bytes a pixel, so nothing here depends on
            // how far apart the rows lie.
            std::uint8_t* p = Rows[y] + 3 * x;
            // The AND of three bytes is 255 only when all three are, so one compare finds pure
            // white.
            if ((p[0] & p[1] & p[2]) != 255)
                Pixel(p, y, x);
        }
}

// Expects channels already within 0 to 255, as the casts would wrap others. Only the exact triple
// 255, 255, 255 is altered, to red 254, so that a later step doesn't take the result for a white
// pixel to be skipped.
void Put(std::uint8_t* P, int B, int G, int R)
{
    P[0] = std::uint8_t(B);
    P[1] = std::uint8_t(G);
    P[2] = std::uint8_t(B == 255 && G == 255 && R == 255 ? 254 : R);
}

void TintMixRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, std::uint8_t IntoR, std::uint8_t IntoG,
    std::uint8_t IntoB, int Weight)
{
    // The difference may be negative, and the shift then rounds down: C = 200, Into = 100, Weight
    // = 128 gives -12672 >> 8 = -50, so 150. Weight 0 returns C and Weight 256 returns Into
    // exactly.
    const auto mix = [Weight](int C, int Into) { return C + (((Into - C) * Weight + 128) >> 8); };
    EachNonWhite(Rows, Count, Width, [&](std::uint8_t* P, std::size_t, std::size_t) {
        Put(P, mix(P[0], IntoB), mix(P[1], IntoG), mix(P[2], IntoR));
    });
}

void TintAddRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, std::uint8_t AddR, std::uint8_t AddG,
    std::uint8_t AddB)
{
    EachNonWhite(Rows, Count, Width, [&](std::uint8_t* P, std::size_t, std::size_t) {
        // The bytes are added as ints, so a sum can reach 510 before it is clamped instead of
        // wrapping.
        Put(P, std::min(255, P[0] + AddB), std::min(255, P[1] + AddG), std::min(255, P[2] + AddR));
    });
}

void RampRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, const std::uint32_t* Colours)
{
    EachNonWhite(Rows, Count, Width, [&](std::uint8_t* P, std::size_t, std::size_t) {
        // The weights add up to 256, so the index runs from 0 to 255 and Colours needs 256
        // entries. A near white such as red 254, green 255, blue 255 still reaches entry 255.
        const std::uint32_t c = Colours[(77 * P[2] + 150 * P[1] + 29 * P[0] + 128) >> 8];
        // Stored without Put's test for white; this relies on the table holding no pure white.
        P[0] = std::uint8_t(c), P[1] = std::uint8_t(c >> 8), P[2] = std::uint8_t(c >> 16);
    });
}

void DissolveRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, std::uint32_t Base, std::uint32_t Pitch,
    std::size_t FirstRow, int Weight, int EdgeEnd, std::uint32_t Edge)
{
    EachNonWhite(Rows, Count, Width, [&](std::uint8_t* P, std::size_t Y, std::size_t X) {
        // Unsigned arithmetic makes the wrap well defined. FirstRow keeps the pattern continuous
        // when an image is handled in bands of rows. As v is at most 255, a Weight of 256 clears
        // every pixel, and an EdgeEnd not above Weight gives no edge.
        const int v = int(DissolveMix(Base + std::uint32_t(FirstRow + Y) * Pitch + std::uint32_t(X)) >> 24);
        if (v < Weight)
            P[0] = P[1] = P[2] = 255;
        else if (v < EdgeEnd)
            P[0] = std::uint8_t(Edge), P[1] = std::uint8_t(Edge >> 8), P[2] = std::uint8_t(Edge >> 16);
    });
}

void NotWhiteFlagsOf(const std::uint8_t* Row, std::size_t Width, std::uint64_t* Flags)
{
    // The words are cleared first because the loop only ORs bits in. A Width of 70 takes two
    // words, with pixel 64 at bit 0 of the second.
    std::fill(Flags, Flags + (Width + 63) / 64, 0);
    for (std::size_t x = 0; x < Width; ++x)
        Flags[x / 64] |= std::uint64_t((Row[3 * x] & Row[3 * x + 1] & Row[3 * x + 2]) != 255) << (x % 64);
}

#else

namespace hn = hwy::HWY_NAMESPACE;

void NotWhiteFlagsOf(const std::uint8_t* Row, std::size_t Width, std::uint64_t* Flags)
{
    // A vector's pixels as three planes; their bits stored in pixel order,
    // a byte for each eight, which on a little-endian machine are the
    // words' bits in order. The last vector reads into the row's slack.
    const D8 d;
    const std::size_t n = hn::Lanes(d), words = (Width + 63) / 64;
    const auto white = hn::Set(d, 0xFF);
    auto* bytes = reinterpret_cast<std::uint8_t*>(Flags);
    // One step covers n pixels, since each plane holds one byte a pixel. n is a multiple of 8, so
    // x / 8 below is exact.
    for (std::size_t x = 0; x < Width; x += n) {
        hn::Vec<D8> blue, green, red;
        hn::LoadInterleaved3(d, Row + 3 * x, blue, green, red);
        const auto notWhite = hn::Not(hn::Eq(hn::And(hn::And(blue, green), red), white));
        hn::StoreMaskBits(d, notWhite, bytes + x / 8);
    }
    // Nothing past the row's last pixel.
    for (std::size_t byte = (Width + 7) / 8; byte < 8 * words; ++byte)
        bytes[byte] = 0;
    // For Width 70 the loop above cleared bytes 9 to 15, and this keeps the low 6 bits of byte 8.
    // With a multiple of 8 there is no partial byte, and the index could lie past the last word.
    if (Width % 8 != 0)
        bytes[Width / 8] &= std::uint8_t((1u << (Width % 8)) - 1);
}

// In pixel lanes a pixel is 0x00RRGGBB: white is 0x00FFFFFF.
constexpr std::uint32_t WhiteLane = 0xFFFFFFu;

// New over X, but where X was white; a new pure white shows as red 254.
HWY_INLINE V32 KeepWhite(V32 X, V32 New)
{
    const D32 d32;
    const auto white = hn::Set(d32, WhiteLane);
    // Takes one from red, 0xFFFFFF becoming 0xFEFFFF. The compare is of whole lanes, so New must
    // come with its fourth byte 0.
    New = hn::Sub(New, hn::IfThenElseZero(hn::Eq(New, white), hn::Set(d32, 0x10000u)));
    return hn::IfThenElse(hn::Eq(X, white), X, New);
}

void TintMixRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, std::uint8_t IntoR, std::uint8_t IntoG,
    std::uint8_t IntoB, int Weight)
{
    // c + (((Into - c) w + 128) >> 8) = (c (256 - w) + Into w + 128) >> 8,
    // whose numerator is never negative and at most 65408: blue and red
    // side by side in the 16-bit halves of each lane, green (and the empty
    // fourth byte) in the other.
    const D32 d32;
    const D16 d16;
    const auto w = std::uint32_t(Weight);
    const auto keep = hn::Set(d16, std::uint16_t(256 - Weight));
    // The rounding 128 is folded into the constant. Each half is at most 255 * 256 + 128 = 65408,
    // so blue never carries into red.
    const auto blueRed = hn::BitCast(d16, hn::Set(d32, (IntoB * w + 128) | (IntoR * w + 128) << 16));
    const auto green = hn::BitCast(d16, hn::Set(d32, IntoG * w + 128));
    const auto low = hn::Set(d32, 0x00FF00FFu);
    ForEachPixelLanes(Rows, Count, Width, [&](V32 X) {
        const auto br = hn::Add(hn::Mul(hn::BitCast(d16, hn::And(X, low)), keep), blueRed);
        const auto g = hn::Add(hn::Mul(hn::BitCast(d16, hn::And(hn::ShiftRight<8>(X), low)), keep), green);
        // Blue and red are shifted down to their places, while green's result is already in place
        // as the high byte of its half: 200 mixed with 100 at weight 128 gives 38528 = 0x9680, and
        // 0x96 is 150.
        const auto mixed = hn::Or(hn::And(hn::ShiftRight<8>(hn::BitCast(d32, br)), low),
            hn::AndNot(low, hn::BitCast(d32, g)));
        return KeepWhite(X, hn::And(mixed, hn::Set(d32, WhiteLane)));
    });
}

void TintAddRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, std::uint8_t AddR, std::uint8_t AddG,
    std::uint8_t AddB)
{
    const D8 d8;
    const D32 d32;
    // The fourth byte adds 0, so it stays 0 for KeepWhite's compare.
    const auto add = hn::BitCast(d8, hn::Set(d32, std::uint32_t(AddB) | std::uint32_t(AddG) << 8 | std::uint32_t(AddR) << 16));
    ForEachPixelLanes(Rows, Count, Width,
        [&](V32 X) { return KeepWhite(X, hn::BitCast(d32, hn::SaturatedAdd(hn::BitCast(d8, X), add))); });
}

void RampRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, const std::uint32_t* Colours)
{
    // The lightness in each lane, then the colour gathered from the table.
    const D32 d32;
    const hn::RebindToSigned<D32> di32;
    const auto byte = hn::Set(d32, 0xFFu), white = hn::Set(d32, WhiteLane);
    const auto red = hn::Set(d32, 77u), green = hn::Set(d32, 150u), blue = hn::Set(d32, 29u), half = hn::Set(d32, 128u);
    ForEachPixelLanes(Rows, Count, Width, [&](V32 X) {
        const auto sum = hn::Add(hn::Add(hn::Mul(hn::And(hn::ShiftRight<16>(X), byte), red),
                                     hn::Mul(hn::And(hn::ShiftRight<8>(X), byte), green)),
            hn::Add(hn::Mul(hn::And(X, byte), blue), half));
        // White lanes and those read past the row's end are looked up too, but any three bytes
        // give an index from 0 to 255, so the gather stays within the table.
        const auto colour = hn::GatherIndex(d32, Colours, hn::BitCast(di32, hn::ShiftRight<8>(sum)));
        return hn::IfThenElse(hn::Eq(X, white), X, colour);
    });
}

void DissolveRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, std::uint32_t Base, std::uint32_t Pitch,
    std::size_t FirstRow, int Weight, int EdgeEnd, std::uint32_t Edge)
{
    const D32 d32;
    const auto lane = hn::Iota(d32, 0);
    const hn::RebindToSigned<D32> di32;
    const auto weight = hn::Set(di32, Weight), edgeEnd = hn::Set(di32, EdgeEnd);
    const auto white = hn::Set(d32, WhiteLane), edge = hn::Set(d32, Edge);
    // Has to match DissolveMix step for step, or the pattern would differ between the plain loops
    // and the vector targets.
    auto mix = [&](V32 N) {
        N = hn::Xor(N, hn::ShiftRight<16>(N));
        N = hn::Mul(N, hn::Set(d32, 0x7FEB352Du));
        N = hn::Xor(N, hn::ShiftRight<15>(N));
        N = hn::Mul(N, hn::Set(d32, 0x846CA68Bu));
        return hn::Xor(N, hn::ShiftRight<16>(N));
    };
    ForEachPixelLanes(Rows, Count, Width, Placed([&](V32 X, std::size_t Y, std::size_t FirstX) {
        // The hash input of the vector's first pixel; adding lane numbers the others, with the
        // same 32-bit wrap as the plain loop.
        const std::uint32_t start = Base + std::uint32_t(FirstRow + Y) * Pitch + std::uint32_t(FirstX);
        const auto v = hn::ShiftRight<24>(mix(hn::Add(hn::Set(d32, start), lane)));
        // The compares are of numbers below 2^9: signed ones do.
        const auto gone = hn::RebindMask(d32, hn::Lt(hn::BitCast(di32, v), weight));
        const auto edged = hn::RebindMask(d32, hn::Lt(hn::BitCast(di32, v), edgeEnd));
        // Where EdgeEnd is above Weight, edged is also set for the pixels that are gone, so gone
        // has to be chosen first. KeepWhite isn't used, because it would turn the gone pixels into
        // red 254.
        const auto shown = hn::IfThenElse(gone, white, hn::IfThenElse(edged, edge, X));
        return hn::IfThenElse(hn::Eq(X, white), X, shown);
    }));
}

#endif

} // namespace HWY_NAMESPACE
} // namespace kestrin_filters
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kestrin_filters {
// Each export makes a table of one function's versions for the compiled targets. It belongs in the
// HWY_ONCE part, which is compiled in a single pass, and a new kernel needs its own line here.
HWY_EXPORT(TintMixRowsOf);
HWY_EXPORT(TintAddRowsOf);
HWY_EXPORT(NotWhiteFlagsOf);
HWY_EXPORT(RampRowsOf);
HWY_EXPORT(DissolveRowsOf);
} // namespace kestrin_filters

void TintMixRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, std::uint8_t IntoR, std::uint8_t IntoG,
    std::uint8_t IntoB, int Weight)
{
    using namespace kestrin_filters;
    // Calls the version for the best compiled target that the running CPU supports. The using
    // directive above lets the macro find the table and the per-target namespaces.
    HWY_DYNAMIC_DISPATCH(TintMixRowsOf)(Rows, Count, Width, IntoR, IntoG, IntoB, Weight);
}

void TintAddRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, std::uint8_t AddR, std::uint8_t AddG,
    std::uint8_t AddB)
{
    using namespace kestrin_filters;
    HWY_DYNAMIC_DISPATCH(TintAddRowsOf)(Rows, Count, Width, AddR, AddG, AddB);
}

void NotWhiteFlags(const std::uint8_t* Row, std::size_t Width, std::uint64_t* Flags)
{
    using namespace kestrin_filters;
    HWY_DYNAMIC_DISPATCH(NotWhiteFlagsOf)(Row, Width, Flags);
}

void RampRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, const std::uint32_t* Colours)
{
    using namespace kestrin_filters;
    HWY_DYNAMIC_DISPATCH(RampRowsOf)(Rows, Count, Width, Colours);
}

void DissolveRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, std::uint32_t Base, std::uint32_t Pitch,
    std::size_t FirstRow, int Weight, int EdgeEnd, std::uint32_t Edge)
{
    using namespace kestrin_filters;
    HWY_DYNAMIC_DISPATCH(DissolveRowsOf)(Rows, Count, Width, Base, Pitch, FirstRow, Weight, EdgeEnd, Edge);
}
#endif
