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

#include "PixelLayouts-inl.h"
#include "PlainLoopTargets.h"

HWY_BEFORE_NAMESPACE();
namespace kestrin_filters {
namespace HWY_NAMESPACE {

#if KESTRIN_PLAIN_LOOPS

// Plain loops, the filters' arithmetic as it stands.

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

#endif

#if HWY_TARGET == HWY_SCALAR

void BlurRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width)
{
    for (std::size_t y = 0; y < Count; ++y)
        for (std::uint8_t *p = Rows[y] + 3, *end = Rows[y] + 3 * (Width - 2); p < end; ++p)
            *p = std::uint8_t((3 * p[0] + 2 * p[3] + p[6]) / 6);
}

#else

namespace hn = hwy::HWY_NAMESPACE;

#if !KESTRIN_PLAIN_LOOPS

// 0xFF in the plane of each pixel that matches the key.
template <class V>
HWY_INLINE auto KeyMask(D8 d, V Blue, V Green, V Red, TRGBKey Key)
{
    return hn::And(hn::And(hn::Eq(Blue, hn::Set(d, Key.B)), hn::Eq(Green, hn::Set(d, Key.G))),
        hn::Eq(Red, hn::Set(d, Key.R)));
}

void InvertRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, TRGBKey Key)
{
    const D32 d32;
    const auto key = hn::Set(d32, std::uint32_t(Key.B | Key.G << 8 | Key.R << 16));
    // Every bit flips but in the key's pixels: X xor (all ones but there).
    // An and-not and an xor run on every vector port, where a blend of X and
    // its complement is a byte blend on AVX2 that runs on fewer (about 15 %
    // of AVX2's time here).
    const auto ones = hn::Not(hn::Zero(d32));
    ForEachPixelLanes(Rows, Count, Width, [&](V32 X) { return hn::Xor(X, hn::IfThenZeroElse(hn::Eq(X, key), ones)); });
}

void GreyRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, TRGBKey Key)
{
    const D8 d;
    const D16 d16;
    // The sums of even and odd pixels side by side in 16-bit lanes, so that
    // no lane crosses another. (s + 1) div 3 is s / 3 rounded to nearest,
    // which a rounding multiply gives in one step: (s * 10923 + 2^14) >> 15
    // for every sum up to 765 (10923 / 2^15 exceeds 1/3 by less than
    // 1/(6 * 765)). Plain SVE has no rounding multiply (Highway builds it
    // from five steps), so it adds one and multiplies, keeping the high half.
#if HWY_TARGET == HWY_SVE || HWY_TARGET == HWY_SVE_256
    const auto one = hn::Set(d16, 1), third = hn::Set(d16, 21846);
    auto grey = [&](auto Sum) { return hn::MulHigh(hn::Add(Sum, one), third); };
#else
    const hn::RebindToSigned<D16> di16;
    const auto third = hn::Set(di16, 10923);
    auto grey = [&](auto Sum) { return hn::BitCast(d16, hn::MulFixedPoint15(hn::BitCast(di16, Sum), third)); };
#endif
    auto mean = [&](hn::Vec<D8> Blue, hn::Vec<D8> Green, hn::Vec<D8> Red) {
        const auto b = hn::BitCast(d16, Blue), g = hn::BitCast(d16, Green), r = hn::BitCast(d16, Red);
        // The odd pixels' sums from their bytes shifted down; the even ones'
        // from the sum of whole 16-bit words, which holds even + 256 odd.
        const auto oddSum = hn::Add(hn::Add(hn::ShiftRight<8>(b), hn::ShiftRight<8>(g)), hn::ShiftRight<8>(r));
        const auto evenSum = hn::Sub(hn::Add(hn::Add(b, g), r), hn::ShiftLeft<8>(oddSum));
        return hn::BitCast(d, hn::Or(grey(evenSum), hn::ShiftLeft<8>(grey(oddSum))));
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

#endif

// Stores lanes Begin to End - 1 of V at P + Begin to P + End - 1, and no
// other byte: neither a row's first pixel nor what follows its last blurred
// one may be written, not even with its own value, since another thread may
// own those bytes or the memory may be read-only.
HWY_INLINE void StoreRange(hn::Vec<D8> V, std::size_t Begin, std::size_t End, std::uint8_t* P)
{
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL || (HWY_TARGET & (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128))
    const D8 d;
    // FirstN takes no more than Lanes: past 127 its 8-bit count wraps.
    hn::BlendedStore(V, hn::AndNot(hn::FirstN(d, Begin), hn::FirstN(d, End)), d, P);
#else
    // These targets have no masked store of bytes (Highway's falls back to
    // one byte at a time): the lanes go through a copy.
    HWY_ALIGN std::uint8_t lanes[HWY_MAX_BYTES];
    hn::Store(V, D8(), lanes);
    std::memcpy(P + Begin, lanes + Begin, End - Begin);
#endif
}

void BlurRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width)
{
    // Byte i takes in bytes i + 3 and i + 6, the same channel of the next two
    // pixels: no pixel structure is needed. The blocks go left to right and
    // each reads only bytes at or after its own start, which no earlier block
    // wrote, so every byte is blurred from the values before the call. They
    // start at the row's first byte, where the row is aligned, and store
    // only their own bytes where they hold pixel 0 or bytes past pixel
    // Width - 3.
    const D8 d;
    const D16 d16;
    const std::size_t lanes = hn::Lanes(d), end = 3 * (Width - 2);
    const auto sixth = hn::Set(d16, 10923);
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
        StoreRange(blur(row), 3, std::min(end, lanes), row);
        std::size_t i = lanes;
        for (; i + lanes <= end; i += lanes)
            hn::StoreU(blur(row + i), d, row + i);
        if (i < end)
            StoreRange(blur(row + i), 0, end - i, row + i);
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

// The dispatched names stand unqualified, as Highway's own examples call
// them: with a single compiled target the macro prefixes the target's
// namespace, where a qualified name would not resolve.
void InvertRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, TRGBKey Key)
{
    using namespace kestrin_filters;
    HWY_DYNAMIC_DISPATCH(InvertRowsOf)(Rows, Count, Width, Key);
}

void GreyRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, TRGBKey Key)
{
    using namespace kestrin_filters;
    HWY_DYNAMIC_DISPATCH(GreyRowsOf)(Rows, Count, Width, Key);
}

void BlurRows(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width)
{
    using namespace kestrin_filters;
    HWY_DYNAMIC_DISPATCH(BlurRowsOf)(Rows, Count, Width);
}
#endif
