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
class TPcg32 final : public TRandomSource {
public:
    std::uint32_t Next();
    std::uint32_t RandomInt(std::uint32_t N) override;

private:
    std::uint64_t state_ = 0x853C49E6748FEA9BULL;
    static constexpr std::uint64_t Increment = 0xDA3E39CB94B95BDBULL;
};

// A uniform integer in [0, N) from the current source.
int RandomInt(int N);

// Puts Source in place of the program's generator (nullptr puts it back);
// tests use it to script the draws. Returns the source that was in place.
TRandomSource* SetRandomSource(TRandomSource* Source);
