/*
 * Turns Highway's target bit masks into ordered lists and passes a forced choice of target on to
 * Highway.
 */
#include "KernelTargets.h"

#include <hwy/targets.h>

namespace {

// The targets in Bits, best (lowest bit) first.
std::vector<std::int64_t> TargetsIn(std::int64_t Bits)
{
    std::vector<std::int64_t> targets;
    // left & -left isolates the lowest set bit and left & (left - 1) clears it: binary 1010 yields
    // 2, then 8.
    for (std::int64_t left = Bits; left != 0; left &= left - 1)
        targets.push_back(left & -left);
    return targets;
}

} // namespace

std::vector<std::int64_t> KernelTargets() { return TargetsIn(hwy::SupportedTargets() & HWY_TARGETS); }

std::vector<std::int64_t> CompiledKernelTargets() { return TargetsIn(HWY_TARGETS); }

bool KernelTargetRuns(std::int64_t Target) { return (hwy::SupportedTargets() & Target) != 0; }

std::string KernelTargetName(std::int64_t Target) { return hwy::TargetName(Target); }

void UseKernelTarget(std::int64_t Target) { hwy::SetSupportedTargetsForTest(Target); }
