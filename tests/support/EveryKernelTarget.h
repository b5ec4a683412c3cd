#pragma once
// A test run once for every compiled kernel target, named after it, and
// skipped on a CPU that does not run that target. The list is the same on
// every CPU of the family, so that one build's tests cover each target on
// whichever CPU (or emulated CPU) they run.
#include "KernelTargets.h"

#include <gtest/gtest.h>

class TOnEveryKernelTarget : public testing::TestWithParam<std::int64_t> {
protected:
    void SetUp() override
    {
        if (!KernelTargetRuns(GetParam()))
            GTEST_SKIP() << KernelTargetName(GetParam()) << " does not run on this CPU";
        UseKernelTarget(GetParam());
    }
    void TearDown() override { UseKernelTarget(0); }
};

#define INSTANTIATE_ON_EVERY_KERNEL_TARGET(Suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Targets, Suite, testing::ValuesIn(CompiledKernelTargets()),                               \
        [](const testing::TestParamInfo<std::int64_t>& Info) { return KernelTargetName(Info.param); })
