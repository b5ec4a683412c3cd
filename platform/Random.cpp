/*
 * Draws come from a replaceable source, by default one PCG32 generator shared by the whole
 * program.
 */
#include "Random.h"

std::uint32_t TPcg32::Next()
{
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + Increment;
    const auto xorShifted = std::uint32_t(((old >> 18) ^ old) >> 27);
    const auto rotation = unsigned(old >> 59);
    // The & 31 keeps the left shift below 32 when rotation is 0.
    return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
}

std::uint32_t TPcg32::RandomInt(std::uint32_t N)
{
    std::uint64_t product = std::uint64_t(Next()) * N;
    auto low = std::uint32_t(product);
    if (low < N) {
        // This is 2^32 mod N, 4 for N = 6; the division is skipped unless low < N.
        const std::uint32_t threshold = (0u - N) % N;
        while (low < threshold) {
            product = std::uint64_t(Next()) * N;
            low = std::uint32_t(product);
        }
    }
    return std::uint32_t(product >> 32);
}

namespace {
TPcg32 programGenerator;
TRandomSource* currentSource = &programGenerator;
} // namespace

// For N of 0 or less no number is drawn, so the sequence does not advance.
int RandomInt(int N) { return N <= 0 ? 0 : int(currentSource->RandomInt(std::uint32_t(N))); }

TRandomSource* SetRandomSource(TRandomSource* Source)
{
    TRandomSource* previous = currentSource;
    currentSource = Source ? Source : &programGenerator;
    return previous;
}
