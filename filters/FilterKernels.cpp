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

// Runs Block on bytes First to End - 1 of Row, Bytes at a time from the
// left; Block may read ReadAhead bytes past its end, which the row must hold.
// The blocks start where the vectors they store are aligned (and, for
// pixel-wise blocks, Step = 3, at a pixel): a misaligned store touches two
// cache lines, which halves the speed once the image is out of the cache.
// The pieces before the first such start and after the last whole block run
// on padded copies, so that every block is whole and no access leaves the
// row; as they keep to the order from left to right, every block reads the
// bytes ahead of it as they were before the call.
template <class TBlock>
HWY_INLINE void ForEachBlock(std::uint8_t* Row, std::size_t First, std::size_t End, std::size_t Bytes,
    std::size_t ReadAhead, std::size_t Step, const TBlock& Block)
{
    const std::size_t alignment = hn::Lanes(D8());
    auto onCopy = [&](std::size_t From, std::size_t To) {
        HWY_ALIGN std::uint8_t copy[3 * HWY_MAX_BYTES + 8] = {};
        std::memcpy(copy, Row + From, To - From + ReadAhead);
        Block(copy);
        std::memcpy(Row + From, copy, To - From);
    };
    std::size_t start = First;
    while (reinterpret_cast<std::uintptr_t>(Row + start) % alignment != 0 && start - First < Bytes)
        start += Step;
    if (start + Bytes > End) {
        // Too short for one aligned block: the whole range on copies.
        for (std::size_t i = First; i < End; i += Bytes)
            onCopy(i, std::min(i + Bytes, End));
        return;
    }
    if (start > First)
        onCopy(First, start);
    std::size_t i = start;
    for (; i + Bytes <= End; i += Bytes)
        Block(Row + i);
    if (i < End)
        onCopy(i, End);
}

// 0xFF in the plane of each pixel that matches the key.
template <class V>
HWY_INLINE auto KeyMask(D8 d, V Blue, V Green, V Red, TRGBKey Key)
{
    return hn::And(hn::And(hn::Eq(Blue, hn::Set(d, Key.B)), hn::Eq(Green, hn::Set(d, Key.G))),
        hn::Eq(Red, hn::Set(d, Key.R)));
}

void InvertRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, TRGBKey Key)
{
    const D8 d;
    const std::size_t pixels = hn::Lanes(d);
    for (std::size_t y = 0; y < Count; ++y) {
        ForEachBlock(Rows[y], 0, 3 * Width, 3 * pixels, 0, 3, [&](std::uint8_t* P) {
            hn::Vec<D8> blue, green, red;
            hn::LoadInterleaved3(d, P, blue, green, red);
            const auto key = KeyMask(d, blue, green, red, Key);
            hn::StoreInterleaved3(hn::IfThenElse(key, blue, hn::Not(blue)), hn::IfThenElse(key, green, hn::Not(green)),
                hn::IfThenElse(key, red, hn::Not(red)), d, P);
        });
    }
}

void GreyRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width, TRGBKey Key)
{
    const D8 d;
    const D16 d16;
    const std::size_t pixels = hn::Lanes(d);
    // The sums of even and odd pixels side by side in 16-bit lanes, so that
    // no lane crosses another; (s + 1) div 3 = ((s + 1) * 0xAAAB) >> 17 for
    // every sum up to 766.
    const auto low = hn::Set(d16, 0x00FF), one = hn::Set(d16, 1), third = hn::Set(d16, 0xAAAB);
    auto grey = [&](auto Sum) { return hn::ShiftRight<1>(hn::MulHigh(hn::Add(Sum, one), third)); };
    for (std::size_t y = 0; y < Count; ++y) {
        ForEachBlock(Rows[y], 0, 3 * Width, 3 * pixels, 0, 3, [&](std::uint8_t* P) {
            hn::Vec<D8> blue, green, red;
            hn::LoadInterleaved3(d, P, blue, green, red);
            const auto key = KeyMask(d, blue, green, red, Key);
            const auto b = hn::BitCast(d16, blue), g = hn::BitCast(d16, green), r = hn::BitCast(d16, red);
            const auto even = grey(hn::Add(hn::Add(hn::And(b, low), hn::And(g, low)), hn::And(r, low)));
            const auto odd = grey(hn::Add(hn::Add(hn::ShiftRight<8>(b), hn::ShiftRight<8>(g)), hn::ShiftRight<8>(r)));
            const auto mean = hn::BitCast(d, hn::Or(even, hn::ShiftLeft<8>(odd)));
            hn::StoreInterleaved3(hn::IfThenElse(key, blue, mean), hn::IfThenElse(key, green, mean),
                hn::IfThenElse(key, red, mean), d, P);
        });
    }
}

void BlurRowsOf(std::uint8_t* const* Rows, std::size_t Count, std::size_t Width)
{
    // Byte i takes in bytes i + 3 and i + 6, the same channel of the next two
    // pixels: no pixel structure is needed. The blocks go left to right and
    // each reads only bytes at or after its own start, which no earlier block
    // wrote, so every byte is blurred from the values before the call.
    const D8 d;
    const D16 d16;
    const auto low = hn::Set(d16, 0x00FF), three = hn::Set(d16, 3), two = hn::Set(d16, 2), sixth = hn::Set(d16, 0xAAAB);
    // s div 6 = (s * 0xAAAB) >> 18 for every s up to 1530.
    auto blur = [&](auto A, auto B, auto C) {
        return hn::ShiftRight<2>(hn::MulHigh(hn::Add(hn::Add(hn::Mul(A, three), hn::Mul(B, two)), C), sixth));
    };
    for (std::size_t y = 0; y < Count; ++y) {
        ForEachBlock(Rows[y], 3, 3 * (Width - 2), hn::Lanes(d), 6, 1, [&](std::uint8_t* P) {
            const auto a = hn::BitCast(d16, hn::LoadU(d, P)), b = hn::BitCast(d16, hn::LoadU(d, P + 3)),
                       c = hn::BitCast(d16, hn::LoadU(d, P + 6));
            const auto even = blur(hn::And(a, low), hn::And(b, low), hn::And(c, low));
            const auto odd = blur(hn::ShiftRight<8>(a), hn::ShiftRight<8>(b), hn::ShiftRight<8>(c));
            hn::StoreU(hn::BitCast(d, hn::Or(even, hn::ShiftLeft<8>(odd))), d, P);
        });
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
