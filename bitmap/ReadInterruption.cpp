/*
 * Holds one check for the whole process in an atomic, so threads can set and call it concurrently.
 */
#include "ReadInterruption.h"

#include <atomic>

namespace {

std::atomic<TReadInterruptionCheck> Check { nullptr };

} // namespace

void SetReadInterruptionCheck(TReadInterruptionCheck Value) { Check.store(Value); }

void ThrowIfReadInterrupted()
{
    if (const TReadInterruptionCheck check = Check.load())
        check();
}
