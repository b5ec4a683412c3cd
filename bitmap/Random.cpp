/*
 * Routes every RandomInt draw through one shared, replaceable source pointer, which is never null.
 */
#include "Random.h"

namespace {
TPcg32 programGenerator;
TRandomSource* currentSource = &programGenerator;
} // namespace

// N of zero or less returns 0 without advancing the sequence.
int RandomInt(int N) { return N <= 0 ? 0 : int(currentSource->RandomInt(std::uint32_t(N))); }

TRandomSource* SetRandomSource(TRandomSource* Source)
{
    TRandomSource* previous = currentSource;
    currentSource = Source ? Source : &programGenerator;
    return previous;
}

TPcg32* CurrentPcg32() { return dynamic_cast<TPcg32*>(currentSource); }
