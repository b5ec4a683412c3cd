#pragma once
// The most memory a piece of work holds at once, through the global
// operator new of the program that links PeakMemory.cpp (and only such a
// program: it replaces operator new).
#include <cstddef>

// Starts counting from what is held now; PeakBytes() is the most held
// above it since.
void ResetPeakMemory();
std::size_t PeakBytes();
// From now on a single allocation of more than Bytes throws std::bad_alloc,
// as on a machine that cannot hold it; 0 lifts the limit.
void SetAllocationLimit(std::size_t Bytes);
