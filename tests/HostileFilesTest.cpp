// Files whose headers claim far more than they hold: what a read holds at
// once follows what the file holds. Its own program: it replaces the global
// operator new to measure the most memory a read holds.
#include "AsepriteFile.h"
#include "CharacterErrors.h"
#include "CharacterFile.h"
#include "HostileFiles.h"
#include "PeakMemory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr std::size_t MiB = std::size_t(1) << 20;

struct TRead {
    std::string Outcome; // "read WxH, N frames" or the damage
    std::size_t PeakBytes = 0;
};

TRead Read(const std::vector<std::uint8_t>& File, TCharacterOptions Options = {})
{
    TRead read;
    ResetPeakMemory();
    try {
        const TCharacter character = DecodeCharacter(File, nullptr, Options);
        read.Outcome = "read " + std::to_string(character.Width) + "x" + std::to_string(character.Height) + ", "
            + std::to_string(character.Frames.size()) + " frames";
    } catch (const EDamagedCharacter& damage) {
        read.Outcome = damage.what();
    }
    read.PeakBytes = PeakBytes();
    return read;
}

struct THostileCase {
    const char* Name;
    std::function<std::vector<std::uint8_t>()> Build;
    TCharacterOptions Options;
    std::string Outcome;
    std::size_t MostBytes;
};

class HostileFiles : public ::testing::TestWithParam<THostileCase> {};

// Each claims at least 64 MiB of pixels; none may take more than a few.
TEST_P(HostileFiles, TakeMemoryForWhatTheyHoldNotWhatTheyClaim)
{
    const std::vector<std::uint8_t> file = GetParam().Build();
    const TRead read = Read(file, GetParam().Options);
    EXPECT_EQ(read.Outcome, GetParam().Outcome);
    EXPECT_LE(read.PeakBytes, GetParam().MostBytes) << read.PeakBytes / MiB << " MiB";
}

INSTANTIATE_TEST_SUITE_P(EachKind, HostileFiles,
    ::testing::Values(
        THostileCase { "AsepriteCelLargerThanItsCanvas", [] { return AsepriteWithOneLargeCel(4096); }, {},
            "read 1x1, 1 frames", 2 * MiB },
        THostileCase { "AsepriteFramesLinkingALargeCel", [] { return AsepriteWithOneLargeCel(4096, 4); }, {},
            "read 1x1, 4 frames", 2 * MiB },
        THostileCase { "AsepriteManyLargeCels", [] { return AsepriteWithManyLargeCels(2048, 16); }, {},
            "read 1x1, 1 frames", 2 * MiB },
        THostileCase { "AsepriteCelClaimingMoreThanItsData", [] { return AsepriteWithDamagedLargeCel(16384); }, {},
            "a cel's compressed pixels are damaged", 2 * MiB },
        // The sheet itself is 12 MiB; its four million cells are counted, not cut.
        THostileCase { "GridOfMillionsOfCells", [] { return SheetWithALastPixel(2048); }, { 1, 1, 100 },
            "more than 256 frames", 14 * MiB },
        THostileCase { "GifScreenLargerThanItsFrames", [] { return GifWithALargeScreen(16384); }, {},
            "read 1x1, 1 frames", 2 * MiB }),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Every row a cel inflates counts against the pixel limit, kept or not: a
// cel far above a small canvas is refused once it has cost the limit.
TEST(HostileFiles, CelsCountEveryRowTheyDecodeAgainstThePixelLimit)
{
    // Eight cels of 64 x 2 on a 1 x 1 canvas, each 31 rows above it: each
    // decodes 32 rows to reach the one that shows.
    TAseFile ase;
    ase.Width = ase.Height = 1;
    ase.Frames = { { 100, { } } };
    for (int i = 0; i < 8; ++i) {
        ase.Layers.push_back({ "l" });
        TAseCel cel;
        cel.Layer = i;
        cel.Y = -31;
        cel.Width = 64;
        cel.Height = 32;
        cel.Pixels.assign(64 * 32 * 4, 255);
        ase.Frames[0].Cels.push_back(cel);
    }
    const std::vector<std::uint8_t> file = BuildAseprite(ase);
    EXPECT_NO_THROW(DecodeCharacter(file, nullptr, {}, clWhite, 8 * 32 * 64));
    try {
        DecodeCharacter(file, nullptr, {}, clWhite, 8 * 32 * 64 - 1);
        ADD_FAILURE() << "eight cels' rows were read within less than their pixels";
    } catch (const EDamagedCharacter& damage) {
        EXPECT_STREQ(damage.what(), "its cels hold more pixels than an image may have");
    }
}

} // namespace
