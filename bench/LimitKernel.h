#pragma once
// The benchmarks' limit: every byte complemented in place, in the widest
// vectors the CPU has (Highway's best target).
#include <cstddef>
#include <cstdint>

void ComplementAll(std::uint8_t* Bytes, std::size_t Count);
