#pragma once
// The most memory a piece of work holds at once, through the global
// operator new of the program that links PeakMemory.cpp (and only such a
// program: it replaces operator new).
#include <cstddef>

// Starts counting from what is held now; PeakBytes() is the most held
// above it since.
void ResetPeakMemory();
std::size_t PeakBytes();
