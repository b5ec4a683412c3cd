// The filters' kernels on Highway. This file is compiled once per target:
// foreach_target.h includes it again for each, with HWY_NAMESPACE naming
// that target's namespace.
#include "FilterKernels.h"

#include <algorithm>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "FilterKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kestrin_filters {
namespace HWY_NAMESPACE {

#if HWY_TARGET == HWY_SCALAR

// The scalar target holds one lane, too few for the whole-vector shuffles
// below: plain loops, the filters' arithmetic as it stands.

bool IsKey(const std::uint8_t* P, TRGBKey Key) { return P[0] == Key.B && P[1] == Key.G && P[2] == Key.R; }

void InvertRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, TRGBKey Key)
{
    for (std::size_t y = 0; y < Count; ++y)
        for (std::uint8_t *p = Rows[y], *end = p + 3 * Width; p < end; p += 3)
            if (!IsKey(p, Key))
                p[0] = std::uint8_t(~p[0]), p[1] = std::uint8_t(~p[1]), p[2] = std::uint8_t(~p[2]);
}

void GreyRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, TRGBKey Key)
{
    for (std::size_t y = 0; y < Count; ++y)
        for (std::uint8_t *p = Rows[y], *end = p + 3 * Width; p < end; p += 3)
            if (!IsKey(p, Key))
                p[0] = p[1] = p[2] = std::uint8_t((p[0] + p[1] + p[2] + 1) / 3);
}

void BlurRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width)
{
    for (std::size_t y = 0; y < Count; ++y)
        for (std::uint8_t *p = Rows[y] + 3, *end = Rows[y] + 3 * (Width - 2); p < end; ++p)
            *p = std::uint8_t((3 * p[0] + 2 * p[3] + p[6]) / 6);
}

#else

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

// 0xFF in the plane of each pixel that matches the key.
template <class V>
HWY_INLINE auto KeyMask(D8 d, V Blue, V Green, V Red, TRGBKey Key)
{
    return hn::And(hn::And(hn::Eq(Blue, hn::Set(d, Key.B)), hn::Eq(Green, hn::Set(d, Key.G))),
        hn::Eq(Red, hn::Set(d, Key.R)));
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

// Runs Pixels(X) on every vector X of pixel lanes of each row, from the
// left, and packs what it returns back into the row (its lanes' fourth bytes
// are dropped); the rows are walked as ForEachPixelBlock walks them.
template <class TPixels>
HWY_INLINE void ForEachPixelLanes(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, const TPixels& Pixels)
{
    const D8 d;
    const D32 d32;
    const std::size_t n = hn::Lanes(d32), lanes = hn::Lanes(d);
    const auto spreadBytes = hn::LoadDup128(d, ToLanesBytes), gatherBytes = hn::LoadDup128(d, ToPackedBytes);
    const auto gather0 = ToPackedIndices(0), gather1 = ToPackedIndices(1), gather2 = ToPackedIndices(2),
               gather3 = ToPackedIndices(3);
    const auto firstQuarter = hn::FirstN(d32, n / 4), firstHalf = hn::FirstN(d32, n / 2),
               firstThree = hn::FirstN(d32, 3 * n / 4);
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
        ForEachPixelBlock(Rows[y], Width, [&](const std::uint8_t* In, std::uint8_t* Out) {
#if KESTRIN_LOADS_PIXEL_BLOCKS
            const auto p0 = toPacked(Pixels(toLanes(In, 0)), gather0);
            const auto p1 = toPacked(Pixels(toLanes(In, 1)), gather1);
            const auto p2 = toPacked(Pixels(toLanes(In, 2)), gather2);
            const auto p3 = toPacked(Pixels(toLanes(In, 3)), gather3);
#else
            const auto a = hn::BitCast(d32, hn::LoadU(d, In)), b = hn::BitCast(d32, hn::LoadU(d, In + lanes)),
                       c = hn::BitCast(d32, hn::LoadU(d, In + 2 * lanes));
            const auto p0 = toPacked(Pixels(spread(a, spread0)), gather0);
            const auto p1 = toPacked(Pixels(spread(hn::IfThenElse(firstThree, b, a), spread1)), gather1);
            const auto p2 = toPacked(Pixels(spread(hn::IfThenElse(firstHalf, c, b), spread2)), gather2);
            const auto p3 = toPacked(Pixels(spread(c, spread3)), gather3);
#endif
            hn::StoreU(hn::BitCast(d, hn::IfThenElse(firstThree, p0, p1)), d, Out);
            hn::StoreU(hn::BitCast(d, hn::IfThenElse(firstHalf, p1, p2)), d, Out + lanes);
            hn::StoreU(hn::BitCast(d, hn::IfThenElse(firstQuarter, p2, p3)), d, Out + 2 * lanes);
        });
    }
}

void InvertRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, TRGBKey Key)
{
    const D32 d32;
    const auto key = hn::Set(d32, std::uint32_t(Key.B | Key.G << 8 | Key.R << 16));
    ForEachPixelLanes(Rows, Count, Width, [&](V32 X) { return hn::IfThenElse(hn::Eq(X, key), X, hn::Not(X)); });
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
    const hn::Repartition<std::uint32_t, D8> d32;
    const std::size_t lanes = hn::Lanes(d);
    for (std::size_t v = 0; v < 3; ++v) {
        auto blocks = Mean;
        if (lanes > 16)
            blocks = hn::BitCast(d, hn::TableLookupLanes(hn::BitCast(d32, Mean),
                                        hn::SetTableIndices(d32, TriplicateTables.Blocks + v * lanes / 4)));
        hn::StoreU(hn::TableLookupBytes(blocks, hn::LoadU(d, TriplicateTables.Bytes + v * lanes)), d, Out + v * lanes);
    }
}

void GreyRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, TRGBKey Key)
{
    const D8 d;
    const D16 d16;
    // The sums of even and odd pixels side by side in 16-bit lanes, so that
    // no lane crosses another; (s + 1) div 3 = ((s + 1) * 21846) >> 16 for
    // every sum up to 765 (21846 / 65536 exceeds 1/3 by less than 1/(3 * 766)).
    const auto low = hn::Set(d16, 0x00FF), one = hn::Set(d16, 1), third = hn::Set(d16, 21846);
    auto grey = [&](auto Sum) { return hn::MulHigh(hn::Add(Sum, one), third); };
    auto mean = [&](hn::Vec<D8> Blue, hn::Vec<D8> Green, hn::Vec<D8> Red) {
        const auto b = hn::BitCast(d16, Blue), g = hn::BitCast(d16, Green), r = hn::BitCast(d16, Red);
        const auto even = grey(hn::Add(hn::Add(hn::And(b, low), hn::And(g, low)), hn::And(r, low)));
        const auto odd = grey(hn::Add(hn::Add(hn::ShiftRight<8>(b), hn::ShiftRight<8>(g)), hn::ShiftRight<8>(r)));
        return hn::BitCast(d, hn::Or(even, hn::ShiftLeft<8>(odd)));
    };
    // A grey key (k, k, k) has the mean k: writing the mean over the key's
    // pixels too leaves them as they are, so no key test is needed.
    const bool greyKey = Key.R == Key.G && Key.G == Key.B;
    for (std::size_t y = 0; y < Count; ++y) {
        if (greyKey) {
            ForEachPixelBlock(Rows[y], Width, [&](const std::uint8_t* In, std::uint8_t* Out) {
                hn::Vec<D8> blue, green, red;
                hn::LoadInterleaved3(d, In, blue, green, red);
                StoreTriplicated(mean(blue, green, red), Out);
            });
            continue;
        }
        ForEachPixelBlock(Rows[y], Width, [&](const std::uint8_t* In, std::uint8_t* Out) {
            hn::Vec<D8> blue, green, red;
            hn::LoadInterleaved3(d, In, blue, green, red);
            const auto key = KeyMask(d, blue, green, red, Key);
            const auto m = mean(blue, green, red);
            hn::StoreInterleaved3(hn::IfThenElse(key, blue, m), hn::IfThenElse(key, green, m),
                hn::IfThenElse(key, red, m), d, Out);
        });
    }
}

// Stores the lanes of V that M selects.
HWY_INLINE void StoreSome(hn::Vec<D8> V, hn::Mask<D8> M, std::uint8_t* P)
{
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL || (HWY_TARGET & (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128))
    hn::BlendedStore(V, M, D8(), P);
#else
    // These targets have no masked store of bytes (Highway's falls back to
    // one byte at a time): the other lanes are written back as they are.
    hn::StoreU(hn::IfThenElse(M, V, hn::LoadU(D8(), P)), D8(), P);
#endif
}

void BlurRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width)
{
    // Byte i takes in bytes i + 3 and i + 6, the same channel of the next two
    // pixels: no pixel structure is needed. The blocks go left to right and
    // each reads only bytes at or after its own start, which no earlier block
    // wrote, so every byte is blurred from the values before the call. They
    // start at the row's first byte, where the row is aligned, and store
    // under a mask where they hold pixel 0 or bytes past pixel Width - 3.
    const D8 d;
    const D16 d16;
    const std::size_t lanes = hn::Lanes(d), end = 3 * (Width - 2);
    const auto sixth = hn::Set(d16, 10923);
    const auto notPixelZero = hn::Not(hn::FirstN(d, 3));
    // s div 6 = (s * 10923) >> 16 for every s up to 1530 (10923 / 65536
    // exceeds 1/6 by less than 1/(6 * 1530)); 3a + 2b + c as 2 (a + b) + a + c.
    auto sum = [&](auto A, auto B, auto C) {
        const auto ab = hn::Add(A, B);
        return hn::Add(hn::Add(hn::Add(ab, ab), A), C);
    };
    auto blur = [&](const std::uint8_t* P) {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
        // A 64-byte load at P + 3 or P + 6 always straddles two cache lines,
        // which costs most out of the cache; so one load 16 bytes on, where
        // each block finds the block after its own, gives both by byte
        // shifts within blocks.
        const auto here = hn::LoadU(d, P), on = hn::LoadU(d, P + 16);
        const auto a = hn::BitCast(d16, here), b = hn::BitCast(d16, hn::CombineShiftRightBytes<3>(d, on, here)),
                   c = hn::BitCast(d16, hn::CombineShiftRightBytes<6>(d, on, here));
#else
        const auto a = hn::BitCast(d16, hn::LoadU(d, P)), b = hn::BitCast(d16, hn::LoadU(d, P + 3)),
                   c = hn::BitCast(d16, hn::LoadU(d, P + 6));
#endif
        // The odd bytes' sums from their bytes shifted down; the even ones'
        // from the sum of whole 16-bit words, which holds even + 256 odd
        // (mod 2^16, and the even sum fits in 16 bits).
        const auto odd = sum(hn::ShiftRight<8>(a), hn::ShiftRight<8>(b), hn::ShiftRight<8>(c));
        const auto even = hn::Sub(sum(a, b, c), hn::ShiftLeft<8>(odd));
        return hn::BitCast(d, hn::Or(hn::MulHigh(even, sixth), hn::ShiftLeft<8>(hn::MulHigh(odd, sixth))));
    };
    for (std::size_t y = 0; y < Count; ++y) {
        std::uint8_t* row = Rows[y];
        // FirstN takes no more than Lanes: past 127 its 8-bit count wraps.
        StoreSome(blur(row), hn::And(notPixelZero, hn::FirstN(d, std::min(end, lanes))), row);
        std::size_t i = lanes;
        for (; i + lanes <= end; i += lanes)
            hn::StoreU(blur(row + i), d, row + i);
        if (i < end)
            StoreSome(blur(row + i), hn::FirstN(d, end - i), row + i);
    }
}

#endif

} // namespace HWY_NAMESPACE
} // namespace kestrin_filters
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kestrin_filters {
HWY_EXPORT(InvertRowsOf);
HWY_EXPORT(GreyRowsOf);
HWY_EXPORT(BlurRowsOf);
} // namespace kestrin_filters

void InvertRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, TRGBKey Key)
{
    HWY_DYNAMIC_DISPATCH(kestrin_filters::InvertRowsOf)(Rows, Count, Width, Key);
}

void GreyRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, TRGBKey Key)
{
    HWY_DYNAMIC_DISPATCH(kestrin_filters::GreyRowsOf)(Rows, Count, Width, Key);
}

void BlurRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width)
{
    HWY_DYNAMIC_DISPATCH(kestrin_filters::BlurRowsOf)(Rows, Count, Width);
}
#endif
