// The keyed draw on Highway, compiled once per target (see FilterKernels.cpp).
#include "DrawKernels.h"

#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "DrawKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "PlainLoopTargets.h"

HWY_BEFORE_NAMESPACE();
namespace kestrin_draw {
namespace HWY_NAMESPACE {

#if KESTRIN_PLAIN_LOOPS

// A plain loop.
void DrawKeyedRowsOf(std::uint8_t* Target, std::size_t TargetStride, const std::uint8_t* Source,
    std::size_t SourceStride, std::size_t Pixels, std::size_t Rows, std::uint8_t Blue, std::uint8_t Green,
    std::uint8_t Red)
{
    for (std::size_t y = 0; y < Rows; ++y) {
        const std::uint8_t* src = Source + y * SourceStride;
        std::uint8_t* dst = Target + y * TargetStride;
        for (std::size_t i = 0; i < 3 * Pixels; i += 3)
            if (src[i] != Blue || src[i + 1] != Green || src[i + 2] != Red)
                std::memcpy(dst + i, src + i, 3);
    }
}

#else

namespace hn = hwy::HWY_NAMESPACE;

void DrawKeyedRowsOf(std::uint8_t* Target, std::size_t TargetStride, const std::uint8_t* Source,
    std::size_t SourceStride, std::size_t Pixels, std::size_t Rows, std::uint8_t Blue, std::uint8_t Green,
    std::uint8_t Red)
{
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    const auto keyBlue = hn::Set(d, Blue), keyGreen = hn::Set(d, Green), keyRed = hn::Set(d, Red);
    auto block = [&](const std::uint8_t* Src, const std::uint8_t* Dst, std::uint8_t* Out) {
        hn::Vec<decltype(d)> sb, sg, sr, db, dg, dr;
        hn::LoadInterleaved3(d, Src, sb, sg, sr);
        hn::LoadInterleaved3(d, Dst, db, dg, dr);
        const auto key = hn::And(hn::And(hn::Eq(sb, keyBlue), hn::Eq(sg, keyGreen)), hn::Eq(sr, keyRed));
        hn::StoreInterleaved3(hn::IfThenElse(key, db, sb), hn::IfThenElse(key, dg, sg), hn::IfThenElse(key, dr, sr), d,
            Out);
    };
    for (std::size_t y = 0; y < Rows; ++y) {
        const std::uint8_t* src = Source + y * SourceStride;
        std::uint8_t* dst = Target + y * TargetStride;
        std::size_t x = 0;
        for (; x + lanes <= Pixels; x += lanes)
            block(src + 3 * x, dst + 3 * x, dst + 3 * x);
        if (x == Pixels)
            continue;
        // The last pixels: the loads take in bytes past them (in the row, the
        // next one, or the slack after every bitmap); the result goes to a
        // copy, and only those pixels return.
        HWY_ALIGN std::uint8_t out[3 * HWY_MAX_BYTES];
        block(src + 3 * x, dst + 3 * x, out);
        std::memcpy(dst + 3 * x, out, 3 * (Pixels - x));
    }
}

#endif

} // namespace HWY_NAMESPACE
} // namespace kestrin_draw
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kestrin_draw {
HWY_EXPORT(DrawKeyedRowsOf);
} // namespace kestrin_draw

// The dispatched names stand unqualified, as Highway's own examples call
// them: with a single compiled target the macro prefixes the target's
// namespace, where a qualified name would not resolve.
void DrawKeyedRows(std::uint8_t* Target, std::size_t TargetStride, const std::uint8_t* Source, std::size_t SourceStride,
    std::size_t Pixels, std::size_t Rows, std::uint8_t Blue, std::uint8_t Green, std::uint8_t Red)
{
    using namespace kestrin_draw;
    HWY_DYNAMIC_DISPATCH(DrawKeyedRowsOf)
    (Target, TargetStride, Source, SourceStride, Pixels, Rows, Blue, Green, Red);
}
#endif
