#include "KernelTargets.h"

#include <hwy/targets.h>

std::vector<std::int64_t> KernelTargets()
{
    std::vector<std::int64_t> targets;
    // Lower bits are better targets.
    for (std::int64_t left = hwy::SupportedTargets() & HWY_TARGETS; left != 0; left &= left - 1)
        targets.push_back(left & -left);
    return targets;
}

std::string KernelTargetName(std::int64_t Target) { return hwy::TargetName(Target); }

void UseKernelTarget(std::int64_t Target) { hwy::SetSupportedTargetsForTest(Target); }
