// The program's random source: the same sequence on every run and every
// toolchain, uniform in the asked range, replaceable by a scripted source.
#include "Random.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

TEST(Random, FreshGeneratorsDrawTheSameSequence)
{
    TPcg32 first, second;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(first.RandomInt(3), second.RandomInt(3));
}

// Pinned values: a change here changes what every run of the program shows.
TEST(Random, SequenceIsFixedAcrossToolchains)
{
    TPcg32 generator;
    std::vector<std::uint32_t> draws;
    for (int i = 0; i < 8; ++i)
        draws.push_back(generator.Next());
    const std::vector<std::uint32_t> expected { 0x152CA78D, 0x027C6003, 0xCB07BBF3, 0xF98BEFEE, 0x1CD777E3, 0xA4E29590,
        0x661E4B6D, 0x093B9E0E };
    EXPECT_EQ(draws, expected);
}

TEST(Random, StaysInRangeAndIsUniform)
{
    TPcg32 generator;
    for (std::uint32_t n : { 1u, 2u, 3u, 7u }) {
        std::vector<int> counts(n, 0);
        const int draws = 30000 * int(n);
        for (int i = 0; i < draws; ++i) {
            const std::uint32_t v = generator.RandomInt(n);
            ASSERT_LT(v, n);
            ++counts[v];
        }
        for (int count : counts)
            EXPECT_NEAR(count, 30000, 900) << "n = " << n;
    }
}

class TScripted final : public TRandomSource {
public:
    std::uint32_t RandomInt(std::uint32_t) override { return next_++; }

private:
    std::uint32_t next_ = 0;
};

TEST(Random, ScriptedSourceTakesOverAndHandsBack)
{
    TScripted scripted;
    TRandomSource* previous = SetRandomSource(&scripted);
    EXPECT_EQ(RandomInt(10), 0);
    EXPECT_EQ(RandomInt(10), 1);
    EXPECT_EQ(SetRandomSource(previous), &scripted);
    EXPECT_EQ(RandomInt(1), 0);
}

} // namespace
