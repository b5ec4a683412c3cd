#pragma once
// Which of the pixel kernels' compiled targets run. The kernels (the
// filters, the keyed draw) are compiled by Highway for every target of the
// CPU family and use the best one the CPU runs; tests and benchmarks run
// them on each target in turn.
#include <cstdint>
#include <string>
#include <vector>

// The compiled targets this CPU runs, best first.
std::vector<std::int64_t> KernelTargets();
// Every compiled target, best first, whether this CPU runs it or not: the
// same list on every CPU of the family, so that tests named after targets
// are the same everywhere.
std::vector<std::int64_t> CompiledKernelTargets();
// Whether this CPU runs Target; ask it while no UseKernelTarget is in force.
bool KernelTargetRuns(std::int64_t Target);
std::string KernelTargetName(std::int64_t Target);
// Makes every kernel use Target, one of KernelTargets(); 0 makes them use
// the best again.
void UseKernelTarget(std::int64_t Target);
