/*
 * Flips every bit of a buffer in place, with the loop compiled once for each Highway target and
 * the best one chosen at run time. foreach_target includes this source again for each target,
 * while HWY_ONCE keeps the dispatch table and ComplementAll to a single definition.
 */
#include "LimitKernel.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "LimitKernel.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kestrin_bench {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void ComplementAllOf(std::uint8_t* Bytes, std::size_t Count)
{
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    std::size_t i = 0;
    // Whole vectors first, then single bytes: with 32 lanes, 70 bytes take two vectors and 6
    // bytes.
    for (; i + lanes <= Count; i += lanes)
        hn::StoreU(hn::Not(hn::LoadU(d, Bytes + i)), d, Bytes + i);
    for (; i < Count; ++i)
        Bytes[i] = std::uint8_t(~Bytes[i]);
}

} // namespace HWY_NAMESPACE
} // namespace kestrin_bench
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kestrin_bench {
HWY_EXPORT(ComplementAllOf);
} // namespace kestrin_bench

void ComplementAll(std::uint8_t* Bytes, std::size_t Count)
{
    HWY_DYNAMIC_DISPATCH(kestrin_bench::ComplementAllOf)(Bytes, Count);
}
#endif
