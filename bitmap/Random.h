#pragma once
// The program's pseudo-random integers. The source is never seeded, so every
// run draws the same sequence, on every compiler and standard library: the
// generator and the reduction to a range are both our own.
#include <cstdint>

class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    // A uniform integer in [0, N), N > 0.
    virtual std::uint32_t RandomInt(std::uint32_t N) = 0;
};

// PCG32 (XSH RR) from a fixed starting state, reduced to [0, N) by
// multiply-and-shift with rejection, so no value is favoured.
// Defined here so that hot loops holding a TPcg32& draw without a call.
class TPcg32 final : public TRandomSource {
public:
    std::uint32_t Next()
    {
        const std::uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + Increment;
        const auto xorShifted = std::uint32_t(((old >> 18) ^ old) >> 27);
        const auto rotation = unsigned(old >> 59);
        return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
    }

    std::uint32_t RandomInt(std::uint32_t N) override
    {
        std::uint64_t product = std::uint64_t(Next()) * N;
        auto low = std::uint32_t(product);
        if (low < N) {
            const std::uint32_t threshold = (0u - N) % N;
            while (low < threshold) {
                product = std::uint64_t(Next()) * N;
                low = std::uint32_t(product);
            }
        }
        return std::uint32_t(product >> 32);
    }

private:
    std::uint64_t state_ = 0x853C49E6748FEA9BULL;
    static constexpr std::uint64_t Increment = 0xDA3E39CB94B95BDBULL;
};

// A uniform integer in [0, N) from the current source.
int RandomInt(int N);

// The current source when it is a TPcg32 (the program's own, or a fresh one
// a test put in place), for loops that draw without a virtual call; nullptr
// for any other source.
TPcg32* CurrentPcg32();

// Puts Source in place of the program's generator (nullptr puts it back);
// tests use it to script the draws. Returns the source that was in place.
TRandomSource* SetRandomSource(TRandomSource* Source);
