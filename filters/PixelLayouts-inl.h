// Pixel layouts for the filters' kernels on Highway: rows walked a few
// vectors of pixels at a time, pixels in 32-bit lanes of their own and back,
// and a vector of bytes written three times over. Included once per target
// from the kernels' file (foreach_target.h), hence the toggling guard.
#if defined(KESTRIN_FILTERS_PIXEL_LAYOUTS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KESTRIN_FILTERS_PIXEL_LAYOUTS_INL_H_
#undef KESTRIN_FILTERS_PIXEL_LAYOUTS_INL_H_
#else
#define KESTRIN_FILTERS_PIXEL_LAYOUTS_INL_H_
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kestrin_filters {
namespace HWY_NAMESPACE {

#if HWY_TARGET != HWY_SCALAR

namespace hn = hwy::HWY_NAMESPACE;
using D8 = hn::ScalableTag<std::uint8_t>;
using D16 = hn::RepartitionToWide<D8>;

// Runs Block(In, Out) on the pixels of Row, one vector of pixels at a time
// from the left, In and Out both in the row. The last, shorter piece reads
// past the row's last pixel (into its padding, the next row or the slack
// after the image, which every bitmap has) and goes to a copy, of which only
// its own bytes return to the row.
template <class TBlock>
HWY_INLINE void ForEachPixelBlock(std::uint8_t* Row, std::size_t Width, const TBlock& Block)
{
    const std::size_t bytes = 3 * hn::Lanes(D8()), end = 3 * Width;
    std::size_t i = 0;
    for (; i + bytes <= end; i += bytes)
        Block(Row + i, Row + i);
    if (i < end) {
        HWY_ALIGN std::uint8_t out[3 * HWY_MAX_BYTES];
        Block(Row + i, out);
        std::memcpy(Row + i, out, end - i);
    }
}

// Three vectors of packed pixels (4n pixels for n 32-bit lanes) as four
// vectors of pixel lanes, one pixel in each 32-bit lane (blue, green, red and
// zero from the low byte, as the lane is little-endian), and back. Quarter k
// of the pixels lies in one or two of the packed vectors at lane positions
// that do not overlap, so a blend takes it into one vector, a lane permute
// puts four pixels' 12 bytes into each 128-bit block, and a byte shuffle
// within blocks spreads them; back, the same steps in reverse. That is four
// shuffles a quarter there and back, where a deinterleave to planes and back
// takes about twice as many.
using D32 = hn::Repartition<std::uint32_t, D8>;
using V32 = hn::Vec<D32>;

// The lane permutes for quarter K: to pixel lanes, lane j takes dword
// 3 (j / 4) + j % 4 of the quarter (the fourth lane of each block is not
// used); back, position j of a packed vector takes the quarter's dword o
// there, which the block shuffle back left at lane 4 (o / 3) + o % 3. They
// are computed in vectors: GCC 12's vectorized form of the same scalar loops
// gave wrong tables for SVE at 256 bits.
using DI32 = hn::RebindToSigned<D32>;

HWY_INLINE hn::Vec<DI32> ModuloLanes(hn::Vec<DI32> X)
{
    // X is below twice the lane count.
    const DI32 d;
    const auto n = hn::Set(d, std::int32_t(hn::Lanes(d)));
    return hn::IfThenElse(hn::Lt(X, n), X, hn::Sub(X, n));
}

HWY_INLINE auto ToLanesIndices(std::size_t K)
{
    const DI32 d;
    const std::int32_t n = std::int32_t(hn::Lanes(d)), start = std::int32_t(K) * 3 * n / 4 % n;
    const auto j = hn::Iota(d, 0);
    const auto dword = hn::Add(hn::Mul(hn::ShiftRight<2>(j), hn::Set(d, 3)), hn::Min(hn::And(j, hn::Set(d, 3)), hn::Set(d, 2)));
    return hn::IndicesFromVec(D32(), hn::BitCast(D32(), ModuloLanes(hn::Add(dword, hn::Set(d, start)))));
}

HWY_INLINE auto ToPackedIndices(std::size_t K)
{
    const DI32 d;
    const std::int32_t n = std::int32_t(hn::Lanes(d)), start = std::int32_t(K) * 3 * n / 4 % n;
    const auto o = ModuloLanes(hn::Add(hn::Iota(d, 0), hn::Set(d, n - start)));
    // o div 3 = (o * 0xAAAB) >> 17 for every o below 98304.
    const auto third = hn::ShiftRight<17>(hn::Mul(o, hn::Set(d, 0xAAAB)));
    const auto lane = hn::Add(hn::ShiftLeft<2>(third), hn::Sub(o, hn::Mul(third, hn::Set(d, 3))));
    const auto used = hn::Lt(o, hn::Set(d, 3 * n / 4));
    return hn::IndicesFromVec(D32(), hn::BitCast(D32(), hn::IfThenElseZero(used, lane)));
}

// The byte shuffles within blocks; 0x80 gives 0.
alignas(16) constexpr std::uint8_t ToLanesBytes[16] = { 0, 1, 2, 0x80, 3, 4, 5, 0x80, 6, 7, 8, 0x80, 9, 10, 11, 0x80 };
alignas(16) constexpr std::uint8_t ToPackedBytes[16] = { 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0x80, 0x80, 0x80, 0x80 };

#if HWY_TARGET == HWY_NEON || (HWY_TARGET & (HWY_SSSE3 | HWY_SSE4 | HWY_AVX2))
// With vectors of one or two blocks each 128-bit block can load its own
// four pixels (12 bytes on from the block before), which spares the blend and
// the lane permute on the way in. (With four, the three block inserts cost
// more than they spare.)
#undef KESTRIN_LOADS_PIXEL_BLOCKS
#define KESTRIN_LOADS_PIXEL_BLOCKS 1
template <class D>
HWY_INLINE hn::VFromD<D> LoadPixelBlocks(D Tag, const std::uint8_t* P)
{
    if constexpr (hn::MaxLanes(D()) <= 16) {
        return hn::LoadU(Tag, P);
    } else {
        const hn::Half<D> half;
        return hn::Combine(Tag, LoadPixelBlocks(half, P + 3 * hn::MaxLanes(half) / 4), LoadPixelBlocks(half, P));
    }
}
#else
#undef KESTRIN_LOADS_PIXEL_BLOCKS
#define KESTRIN_LOADS_PIXEL_BLOCKS 0
#endif

// Pixels that are told where their lanes are, for ForEachPixelLanes.
// (A tag, since SVE's sizeless vectors take no part in std::is_invocable.)
template <class F>
struct TPlacedPixels {
    F Pixels;
};
template <class F>
HWY_INLINE TPlacedPixels<F> Placed(F Pixels)
{
    return { Pixels };
}
template <class T>
struct TIsPlaced : std::false_type { };
template <class F>
struct TIsPlaced<TPlacedPixels<F>> : std::true_type { };

// Runs Pixels(X) on every vector X of pixel lanes of each row, from the
// left, and packs what it returns back into the row (its lanes' fourth bytes
// are dropped); the rows are walked as ForEachPixelBlock walks them. Lane j
// holds pixel FirstX + j of row Y, which Placed(Pixels) is told as
// Pixels(X, Y, FirstX).
template <class TPixels>
HWY_INLINE void ForEachPixelLanes(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, const TPixels& Pixels)
{
    const D8 d;
    const D32 d32;
    const std::size_t n = hn::Lanes(d32), lanes = hn::Lanes(d);
    const auto spreadBytes = hn::LoadDup128(d, ToLanesBytes), gatherBytes = hn::LoadDup128(d, ToPackedBytes);
    const auto gather0 = ToPackedIndices(0), gather1 = ToPackedIndices(1), gather2 = ToPackedIndices(2),
               gather3 = ToPackedIndices(3);
    // Halves are joined with ConcatUpperLower, a blend of whole 32-bit lanes
    // where IfThenElse is a byte blend on AVX2, which runs on fewer ports.
    const auto firstQuarter = hn::FirstN(d32, n / 4), firstThree = hn::FirstN(d32, 3 * n / 4);
#if KESTRIN_LOADS_PIXEL_BLOCKS
    // Quarter K starts 3n K bytes into the pixels.
    auto toLanes = [&](const std::uint8_t* In, std::size_t K) {
        return hn::BitCast(d32, hn::TableLookupBytesOr0(LoadPixelBlocks(d, In + 3 * n * K), spreadBytes));
    };
#else
    const auto spread0 = ToLanesIndices(0), spread1 = ToLanesIndices(1), spread2 = ToLanesIndices(2),
               spread3 = ToLanesIndices(3);
    auto spread = [&](V32 V, const auto& Spread) {
        return hn::BitCast(d32, hn::TableLookupBytesOr0(hn::BitCast(d, hn::TableLookupLanes(V, Spread)), spreadBytes));
    };
#endif
    auto toPacked = [&](V32 V, const auto& Gather) {
        return hn::TableLookupLanes(hn::BitCast(d32, hn::TableLookupBytesOr0(hn::BitCast(d, V), gatherBytes)), Gather);
    };
    for (std::size_t y = 0; y < Count; ++y) {
        const std::uint8_t* row = Rows[y];
        ForEachPixelBlock(Rows[y], Width, [&](const std::uint8_t* In, std::uint8_t* Out) {
            const std::size_t x = std::size_t(In - row) / 3;
            auto pixels = [&](V32 X, std::size_t K) {
                if constexpr (TIsPlaced<TPixels>::value)
                    return Pixels.Pixels(X, y, x + K * n);
                else
                    return Pixels(X);
            };
#if KESTRIN_LOADS_PIXEL_BLOCKS
            const auto p0 = toPacked(pixels(toLanes(In, 0), 0), gather0);
            const auto p1 = toPacked(pixels(toLanes(In, 1), 1), gather1);
            const auto p2 = toPacked(pixels(toLanes(In, 2), 2), gather2);
            const auto p3 = toPacked(pixels(toLanes(In, 3), 3), gather3);
#else
            const auto a = hn::BitCast(d32, hn::LoadU(d, In)), b = hn::BitCast(d32, hn::LoadU(d, In + lanes)),
                       c = hn::BitCast(d32, hn::LoadU(d, In + 2 * lanes));
            const auto p0 = toPacked(pixels(spread(a, spread0), 0), gather0);
            const auto p1 = toPacked(pixels(spread(hn::IfThenElse(firstThree, b, a), spread1), 1), gather1);
            const auto p2 = toPacked(pixels(spread(hn::ConcatUpperLower(d32, b, c), spread2), 2), gather2);
            const auto p3 = toPacked(pixels(spread(c, spread3), 3), gather3);
#endif
            hn::StoreU(hn::BitCast(d, hn::IfThenElse(firstThree, p0, p1)), d, Out);
            hn::StoreU(hn::BitCast(d, hn::ConcatUpperLower(d32, p2, p1)), d, Out + lanes);
            hn::StoreU(hn::BitCast(d, hn::IfThenElse(firstQuarter, p2, p3)), d, Out + 2 * lanes);
        });
    }
}

// Stores every lane of Mean three times over, at bytes 3i to 3i + 2 of
// Out. Output block q of vector v (16 bytes) holds lanes of one block of
// Mean, block (vB + q) div 3 for B blocks a vector: a 32-bit lane permute
// brings that block in, and a byte shuffle within blocks repeats its lanes,
// after a pattern that follows (vB + q) mod 3. The patterns, for every
// block of the three vectors in a row, are worked out at compile time.
struct TTriplicateTables {
    std::uint32_t Blocks[3 * HWY_MAX_BYTES / 4];
    std::uint8_t Bytes[3 * HWY_MAX_BYTES];
};

constexpr TTriplicateTables MakeTriplicateTables()
{
    TTriplicateTables tables {};
    for (std::size_t lane = 0; lane < 3 * HWY_MAX_BYTES / 4; ++lane)
        tables.Blocks[lane] = std::uint32_t(4 * (lane / 4 / 3) + lane % 4);
    for (std::size_t byte = 0; byte < 3 * HWY_MAX_BYTES; ++byte)
        tables.Bytes[byte] = std::uint8_t((16 * (byte / 16 % 3) + byte % 16) / 3);
    return tables;
}

HWY_ALIGN constexpr TTriplicateTables TriplicateTables = MakeTriplicateTables();

HWY_INLINE void StoreTriplicated(hn::Vec<D8> Mean, std::uint8_t* Out)
{
    const D8 d;
    const D32 d32;
    const std::size_t lanes = hn::Lanes(d);
    for (std::size_t v = 0; v < 3; ++v) {
        auto blocks = Mean;
        if (lanes == 32) {
            // Two blocks a vector: the first vector takes Mean's lower block
            // twice, the middle one Mean's own blocks, the last the upper twice.
            if (v == 0)
                blocks = hn::ConcatLowerLower(d, Mean, Mean);
            else if (v == 2)
                blocks = hn::ConcatUpperUpper(d, Mean, Mean);
        } else if (lanes > 32) {
            blocks = hn::BitCast(d, hn::TableLookupLanes(hn::BitCast(d32, Mean),
                                        hn::SetTableIndices(d32, TriplicateTables.Blocks + v * lanes / 4)));
        }
        hn::StoreU(hn::TableLookupBytes(blocks, hn::LoadU(d, TriplicateTables.Bytes + v * lanes)), d, Out + v * lanes);
    }
}

#endif

} // namespace HWY_NAMESPACE
} // namespace kestrin_filters
HWY_AFTER_NAMESPACE();

#endif
