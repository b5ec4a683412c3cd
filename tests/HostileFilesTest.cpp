// Files whose headers claim far more than they hold: what a read holds at
// once follows what the file holds. Its own program: it replaces the global
// operator new to measure the most memory a read holds.
#include "AsepriteFile.h"
#include "CharacterErrors.h"
#include "CharacterFile.h"
#include "HostileFiles.h"
#include "PeakMemory.h"
#include "PngFile.h"
#include "TBitmap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

constexpr std::size_t MiB = std::size_t(1) << 20;

struct TRead {
    std::string Outcome; // "read WxH, N frames" or the damage
    std::size_t PeakBytes = 0;
};

TRead Read(const std::vector<std::uint8_t>& File, TCharacterOptions Options = {},
    const std::vector<std::uint8_t>* SheetData = nullptr)
{
    TRead read;
    ResetPeakMemory();
    try {
        const TCharacter character = DecodeCharacter(File, SheetData, Options);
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
    // The JSON beside a sheet that Build makes, where the file is that.
    std::function<std::vector<std::uint8_t>()> SheetData = nullptr;
};

std::vector<std::uint8_t> Sheet() { return PngRgba(2, 1, std::vector<TBgrPixel>(2, TBgrPixel { 0, 0, 255 })); }

std::vector<std::uint8_t> Text(const std::string& Json) { return { Json.begin(), Json.end() }; }

class HostileFiles : public ::testing::TestWithParam<THostileCase> {};

// Each claims at least 64 MiB of pixels; none may take more than a few.
TEST_P(HostileFiles, TakeMemoryForWhatTheyHoldNotWhatTheyClaim)
{
    const std::vector<std::uint8_t> file = GetParam().Build();
    const std::vector<std::uint8_t> data = GetParam().SheetData ? GetParam().SheetData() : std::vector<std::uint8_t>();
    const TRead read = Read(file, GetParam().Options, GetParam().SheetData ? &data : nullptr);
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
            "read 1x1, 1 frames", 2 * MiB },
        // Nested deep, small files that recursion would have overflowed on.
        THostileCase { "SheetDataNested100000Deep", Sheet, {}, "its arrays and objects nest 100001 levels deep; at most 256 are read",
            MiB, [] { return Text(R"({"x":)" + std::string(100000, '[') + std::string(100000, ']') + R"(,"frames":[]})"); } },
        THostileCase { "SheetDataOfOpenBrackets", Sheet, {}, "its arrays and objects nest 8388608 levels deep; at most 256 are read",
            MiB, [] { return std::vector<std::uint8_t>(std::size_t(8) << 20, '['); } },
        THostileCase { "AsepriteGroupsNested50000Deep", [] { return AsepriteWithNestedGroups(50000); }, {},
            "its groups nest 50000 levels deep; at most 256 are read", 16 * MiB },
        // Frames past the 257th are not read: they take no memory.
        THostileCase { "SheetDataOf100000KeyedFrames", Sheet, {}, "more than 256 frames", MiB,
            [] { return SheetDataWithKeyedFrames(100000); } },
        // A large canvas with nothing on it holds its frame and no more.
        THostileCase { "AsepriteCanvasOfEmptyGroups", [] { return AsepriteWithEmptyGroups(4096, 2); }, {},
            "read 4096x4096, 1 frames", 50 * MiB },
        // Linked cels share their pixels, but each is composed in every frame.
        THostileCase { "AsepriteLinkedCelsComposedInEveryFrame", [] { return AsepriteWithLinkedCels(128, 200, 256); }, {},
            "its layers take more work to compose than an image may have pixels", 24 * MiB }),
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

// A file whose pixels the machine cannot hold is named, and said to be too
// large to hold, rather than the allocator's own word.
TEST(HostileFiles, AFileTooLargeToHoldIsNamed)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kestrin-too-large";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "big.png").string();
    {
        const std::vector<std::uint8_t> png = PngRgba(2048, 2048, std::vector<TBgrPixel>(2048 * 2048, TBgrPixel { 0, 0, 255 }));
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    SetAllocationLimit(4 * MiB);
    std::string character, bitmap;
    try {
        ReadCharacter(file);
    } catch (const std::exception& error) {
        character = error.what();
    }
    try {
        TBitmap tile;
        tile.LoadFromFile(file);
    } catch (const std::exception& error) {
        bitmap = error.what();
    }
    SetAllocationLimit(0);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(character, file + ": the file is too large to hold in memory");
    EXPECT_EQ(bitmap, file + ": the file is too large to hold in memory");
}

} // namespace
