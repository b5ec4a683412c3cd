#pragma once
// The targets on which the pixel kernels run as plain loops instead of
// Highway's vectors: the scalar target, whose one lane is too few for the
// kernels' shuffles, and WebAssembly's SIMD128, where Highway's interleaved
// loads and lane shuffles run 5 to 18 times slower than the loops that
// clang vectorises itself (bench/ticks/tick-times measures each kernel).
// A kernel whose Highway form is faster there too, as the blur's, asks
// for HWY_SCALAR alone. Use after hwy/highway.h; it holds for the target
// being compiled.
#define KESTRIN_PLAIN_LOOPS (HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_WASM)
