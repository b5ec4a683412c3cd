// The pixel filters against the arithmetic they promise, on images whose
// rows are padded, and against slow reference versions over many sizes.
#include "BmpFile.h"
#include "GraphicFX.h"
#include "EveryKernelTarget.h"
#include "ReferenceModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>

namespace {

// Builds small bitmaps, runs the invert, grey and motion blur filters on them in place, and
// compares the pixels with results worked out separately. Invert and blur take only the image,
// while grey also needs a row table that FillPixelArray has filled from the bitmap to be changed.
// Expected images are computed before each filter runs, because the filter overwrites its input.
// The TEST_P cases on kernel targets repeat for each target; the others pin down single rules,
// such as rounding, borders and channel order, with numbers small enough to check by hand.
constexpr TRGBKey WhiteKey { 255, 255, 255 };
// Neither 0 nor 255, and its inverse is 0x5A, so a filter that inverts or clears the padding
// leaves a visible trace.
constexpr std::uint8_t PaddingMark = 0xA5;

// An image with random pixels, some of them white, and marked padding bytes.
void FillRandom(TBitmap& Image, int Width, int Height, unsigned Seed)
{
    // SetSize without a colour has to leave the pixels white: the skipped ones below depend on it,
    // and they give WhiteKey something to match.
    Image.SetSize(Width, Height);
    std::mt19937 random(Seed);
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* row = Image.ScanLine(y);
        for (int x = 0; x < Width; ++x) {
            if (random() % 4 == 0)
                continue; // stays white
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = std::uint8_t(random());
        }
        // Pixels end at byte 3 * Width. Where the stride is exactly that long there is no padding
        // and the loop does nothing.
        for (std::size_t i = std::size_t(3 * Width); i < Image.Stride(); ++i)
            row[i] = PaddingMark;
    }
}

// Needs an image that FillRandom has marked. A failed ASSERT leaves only this helper, so the
// calling test goes on with its next size.
void ExpectPaddingKept(const TBitmap& Image)
{
    for (int y = 0; y < Image.Height(); ++y)
        for (std::size_t i = std::size_t(3 * Image.Width()); i < Image.Stride(); ++i)
            ASSERT_EQ(Image.ScanLine(y)[i], PaddingMark) << "row " << y;
}

struct TSize {
    int Width, Height;
};

// Every compiled target the CPU runs, on every width from one pixel to past
// two whole vectors of the widest target, with padded rows, a white, a
// coloured and a grey key (the grey takes a path of its own), and pixels one
// step off the key.
class FiltersMatchReference : public TOnEveryKernelTarget { };

// Gives 4 * 140 + 3 = 563 sizes. Those under 4 pixels wide or 3 high have nothing for the blur to
// change, so they check that it leaves them alone.
std::vector<TSize> EverySmallSize()
{
    std::vector<TSize> sizes;
    for (int h = 1; h <= 4; ++h)
        for (int w = 1; w <= 140; ++w)
            sizes.push_back({ w, h });
    for (TSize larger : { TSize { 260, 7 }, TSize { 517, 3 }, TSize { 1031, 2 } })
        sizes.push_back(larger);
    return sizes;
}

TEST_P(FiltersMatchReference, OnRandomImages)
{
    const std::string target = KernelTargetName(GetParam());
    for (const auto [w, h] : EverySmallSize()) {
        for (const TRGBKey key : { WhiteKey, TRGBKey { 12, 34, 56 }, TRGBKey { 77, 77, 77 } }) {
            // Made anew for each key, as the filters change it. The seed depends on the size only,
            // so all three keys start from the same random pixels.
            TBitmap image;
            FillRandom(image, w, h, unsigned(w * 131 + h));
            for (int y = 0; y < h; ++y) {
                // The key here and there, and pixels one step off it.
                SetPixel(image, (y * 5) % w, y, { key.B, key.G, key.R });
                // The width checks protect the key pixel: the near misses wrap around the row, and
                // at width 2 in row 0 the second would land on 2 % 2 = 0, where the key stands.
                if (w > 1)
                    SetPixel(image, (y * 5 + 1) % w, y, { key.B, key.G, std::uint8_t(key.R ^ 1) });
                if (w > 2)
                    SetPixel(image, (y * 5 + 2) % w, y, { std::uint8_t(key.B ^ 0x80), key.G, key.R });
            }
            // The rows point into the image, so they are filled after SetSize. Inverting in place
            // moves no row, and the table still serves the grey filter below.
            PixelArray rows;
            FillPixelArray(rows, image);

            auto expected = RefInvert(RefFromBitmap(image), key);
            InvertImage(image, key);
            ASSERT_EQ(RefFromBitmap(image), expected) << target << ": invert " << w << "x" << h;

            // Grey runs on the inverted image, so its reference starts from the current pixels.
            // Invert leaves key pixels alone, so they are still there for grey to meet.
            expected = RefGrey(RefFromBitmap(image), key);
            GrayscaleImage(image, rows, key);
            ASSERT_EQ(RefFromBitmap(image), expected) << target << ": grey " << w << "x" << h;
            ExpectPaddingKept(image);
        }
        // The blur takes no key, so one run per size is enough.
        TBitmap image;
        FillRandom(image, w, h, unsigned(w + h * 977));
        const auto expected = RefBlur(RefFromBitmap(image));
        MotionBlurImage(image);
        ASSERT_EQ(RefFromBitmap(image), expected) << target << ": blur " << w << "x" << h;
        ExpectPaddingKept(image);
    }
}

INSTANTIATE_ON_EVERY_KERNEL_TARGET(FiltersMatchReference);

// The kernels divide by multiplying; every sum a pixel can have, at even and
// odd places in the vectors, on every target.
class FiltersDivideEverySum : public TOnEveryKernelTarget { };

TEST_P(FiltersDivideEverySum, GreyOfEverySumOfThreeChannels)
{
    // Row 0 holds the sums 0 to 765 from its first pixel, row 1 from its
    // second; with the grey key (white) and a coloured one, which take
    // different paths.
    constexpr int Sums = 766;
    for (const TRGBKey key : { WhiteKey, TRGBKey { 12, 34, 56 } }) {
        TBitmap image;
        // One pixel wider than the number of sums, because row 1 is shifted by one: its sum 765
        // lies at x = 766.
        image.SetSize(Sums + 1, 2, clBlack);
        for (int y = 0; y < 2; ++y) {
            for (int sum = 0; sum < Sums; ++sum) {
                // Fills blue first, then green, then red: sum 300 becomes 255, 45, 0 and sum 600
                // becomes 255, 255, 90. The coloured key never occurs among these pixels, and
                // white occurs only at sum 765.
                const int b = std::min(sum, 255), g = std::min(sum - b, 255);
                SetPixel(image, sum + y, y, { std::uint8_t(b), std::uint8_t(g), std::uint8_t(sum - b - g) });
            }
        }
        PixelArray rows;
        FillPixelArray(rows, image);
        GrayscaleImage(image, rows, key);
        for (int y = 0; y < 2; ++y) {
            for (int sum = 0; sum < Sums; ++sum) {
                // The mean rounded to nearest: sum 1 gives 0, sum 2 gives 1, sum 4 gives 1. Thirds
                // never fall halfway, so there are no ties.
                const auto grey = std::uint8_t((sum + 1) / 3);
                ASSERT_EQ(PixelAt(image, sum + y, y), (TBgrPixel { grey, grey, grey })) << "sum " << sum << ", row " << y;
            }
        }
    }
}

TEST_P(FiltersDivideEverySum, BlurOfEveryWeightedSum)
{
    // 3a + 2b + c from 0 to 1530, one sum per image: pixel (1, 1) and its two
    // right neighbours, the same in every channel, so that the sum falls on
    // odd and even bytes.
    for (int sum = 0; sum <= 3 * 255 + 2 * 255 + 255; ++sum) {
        // Takes as much as fits into a, then b, and leaves the rest to c. Sum 1000 gives a = 255,
        // b = 117, c = 1, and 765 + 234 + 1 = 1000; at 1530 all three are 255.
        const int a = std::min(sum / 3, 255), b = std::min((sum - 3 * a) / 2, 255), c = sum - 3 * a - 2 * b;
        TBitmap image;
        image.SetSize(5, 3, clBlack);
        for (const auto& [x, value] : { std::pair { 1, a }, std::pair { 2, b }, std::pair { 3, c } })
            SetPixel(image, x, 1, { std::uint8_t(value), std::uint8_t(value), std::uint8_t(value) });
        MotionBlurImage(image);
        // The blur cuts the fraction off, unlike grey: 1000 / 6 gives 166.
        const auto blurred = std::uint8_t(sum / 6);
        ASSERT_EQ(PixelAt(image, 1, 1), (TBgrPixel { blurred, blurred, blurred })) << "sum " << sum;
    }
}

INSTANTIATE_ON_EVERY_KERNEL_TARGET(FiltersDivideEverySum);

TEST(KernelTargets, TheBestTargetComesFirstAndSomeVectorTargetRuns)
{
    const std::vector<std::int64_t> targets = KernelTargets();
    ASSERT_FALSE(targets.empty());
    std::string names;
    for (std::int64_t target : targets)
        names += (names.empty() ? "" : " ") + KernelTargetName(target);
    std::printf("kernel targets on this CPU: %s\n", names.c_str());
    // Strictly rising values also rule out a target listed twice.
    for (std::size_t i = 1; i < targets.size(); ++i)
        EXPECT_LT(targets[i - 1], targets[i]) << "Highway's better targets have lower bits";
    EXPECT_NE(KernelTargetName(targets[0]), "SCALAR") << "only the plain loops run here";
}

struct TBlurCase {
    std::uint8_t A, B, C, Result;
};

class BlurArithmetic : public testing::TestWithParam<TBlurCase> {};

// Each channel sees a different part of the sum: blue all three terms, green only the pixel's own,
// red the first two. For 90, 90, 90 that makes 90, 45 and 75, so a wrong weight or a swapped
// channel shows.
TEST_P(BlurArithmetic, WeighsTheTwoRightNeighbours)
{
    // 5 x 3: only pixel (1, 1) is blurred; its neighbours carry the case.
    TBitmap image;
    image.SetSize(5, 3, clBlack);
    const TBlurCase c = GetParam();
    SetPixel(image, 1, 1, { c.A, c.A, c.A });
    SetPixel(image, 2, 1, { c.B, 0, c.B });
    SetPixel(image, 3, 1, { c.C, 0, 0 });
    MotionBlurImage(image);
    EXPECT_EQ(PixelAt(image, 1, 1).B, c.Result);
    EXPECT_EQ(PixelAt(image, 1, 1).G, std::uint8_t(3 * c.A / 6));
    EXPECT_EQ(PixelAt(image, 1, 1).R, std::uint8_t((3 * c.A + 2 * c.B) / 6));
}

// 255 / 6 = 42.5 gives 42. The case of three ones gives 6 / 6 = 1, which would be lost if each
// term were divided and cut off by itself.
INSTANTIATE_TEST_SUITE_P(Cases, BlurArithmetic,
    testing::Values(TBlurCase { 60, 0, 0, 30 }, TBlurCase { 0, 0, 255, 42 }, TBlurCase { 90, 90, 90, 90 },
        TBlurCase { 255, 255, 255, 255 }, TBlurCase { 1, 1, 1, 1 }, TBlurCase { 0, 255, 0, 85 }));

TEST(MotionBlur, SmearsALonePixelLeftAndKeepsTheBorders)
{
    TBitmap image;
    image.SetSize(7, 4, clBlack);
    SetPixel(image, 4, 1, { 240, 120, 60 });
    SetPixel(image, 0, 2, { 200, 200, 200 });
    SetPixel(image, 6, 2, { 200, 200, 200 });
    SetPixel(image, 3, 0, { 200, 200, 200 });
    const auto before = PixelsOf(image);
    MotionBlurImage(image);
    // The pixel keeps 3/6 of itself, its left neighbour gets 2/6 and the next one 1/6: 240 becomes
    // 120, 80 and 40. The 80 needs the original 240, so a pixel must be read before its own
    // blurred value replaces it.
    EXPECT_EQ(PixelAt(image, 4, 1), (TBgrPixel { 120, 60, 30 }));
    EXPECT_EQ(PixelAt(image, 3, 1), (TBgrPixel { 80, 40, 20 }));
    EXPECT_EQ(PixelAt(image, 2, 1), (TBgrPixel { 40, 20, 10 }));
    EXPECT_EQ(PixelAt(image, 1, 1), (TBgrPixel { 0, 0, 0 }));
    const auto after = PixelsOf(image);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 7; ++x) {
            // The last two columns, here 5 and 6, lack two right neighbours and stay as they are.
            // They are still read: pixel (4, 2) takes a sixth of the 200 at (6, 2).
            const bool border = y == 0 || y == 3 || x == 0 || x >= 5;
            if (border) {
                EXPECT_EQ(after[std::size_t(y * 7 + x)], before[std::size_t(y * 7 + x)]) << x << "," << y;
            }
        }
    }
}

TEST(MotionBlur, NarrowOrFlatImagesStayAsTheyAre)
{
    // At width 3 no pixel past the first column has two right neighbours, and at height 2 both
    // rows are borders.
    for (TSize size : { TSize { 3, 6 }, TSize { 8, 2 } }) {
        TBitmap image;
        FillRandom(image, size.Width, size.Height, 7);
        const auto before = PixelsOf(image);
        MotionBlurImage(image);
        EXPECT_EQ(PixelsOf(image), before) << size.Width << "x" << size.Height;
    }
}

TEST(MotionBlur, RefillsTheModuleRowTable)
{
    TBitmap image;
    image.SetSize(9, 6);
    // A stale table, too short and full of null pointers: the blur must resize and refill it
    // before using it.
    FilterRows.assign(2, nullptr);
    MotionBlurImage(image);
    ASSERT_EQ(FilterRows.size(), 6u);
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(FilterRows[std::size_t(y)], image.ScanLine(y));
}

struct TGreyCase {
    TBgrPixel In;
    std::uint8_t Grey;
};

class GreyArithmetic : public testing::TestWithParam<TGreyCase> {};

TEST_P(GreyArithmetic, RoundsTheMeanToNearest)
{
    TBitmap image;
    image.SetSize(3, 1);
    SetPixel(image, 1, 0, GetParam().In);
    PixelArray rows;
    FillPixelArray(rows, image);
    GrayscaleImage(image, rows, WhiteKey);
    const std::uint8_t g = GetParam().Grey;
    EXPECT_EQ(PixelAt(image, 1, 0), (TBgrPixel { g, g, g }));
    EXPECT_EQ(PixelAt(image, 0, 0), (TBgrPixel { 255, 255, 255 }));
}

// The sums 764, 1 and 2 lie next to the rounding steps: 765 / 3 = 255, 2 / 3 = 0 and 3 / 3 = 1.
INSTANTIATE_TEST_SUITE_P(Cases, GreyArithmetic,
    testing::Values(TGreyCase { { 254, 255, 255 }, 255 }, TGreyCase { { 1, 0, 0 }, 0 }, TGreyCase { { 2, 0, 0 }, 1 },
        TGreyCase { { 0, 0, 0 }, 0 }, TGreyCase { { 77, 77, 77 }, 77 }, TGreyCase { { 255, 0, 0 }, 85 },
        TGreyCase { { 0, 0, 100 }, 33 }));

TEST(Grayscale, WorksThroughTheCallersRowsOnly)
{
    TBitmap image, other;
    image.SetSize(2, 2, clRed);
    other.SetSize(2, 2, clRed);
    PixelArray rows;
    // The table deliberately belongs to the other bitmap, so that one turns grey, (255 + 1) / 3 =
    // 85, while the image passed along stays red, stored as 0, 0, 255.
    FillPixelArray(rows, other);
    FilterRows.clear();
    GrayscaleImage(image, rows, WhiteKey);
    EXPECT_EQ(PixelAt(other, 0, 0), (TBgrPixel { 85, 85, 85 }));
    EXPECT_EQ(PixelAt(image, 0, 0), (TBgrPixel { 0, 0, 255 }));
    EXPECT_TRUE(FilterRows.empty());
}

// Inverted black equals the white key, so the second pass skips it. Other colours return: 10
// becomes 245, then 10 again.
TEST(Invert, BlackTurnsWhiteForGoodOthersComeBack)
{
    TBitmap image;
    image.SetSize(3, 1);
    SetPixel(image, 0, 0, { 0, 0, 0 });
    SetPixel(image, 1, 0, { 10, 100, 200 });
    InvertImage(image, WhiteKey);
    EXPECT_EQ(PixelAt(image, 0, 0), (TBgrPixel { 255, 255, 255 }));
    EXPECT_EQ(PixelAt(image, 1, 0), (TBgrPixel { 245, 155, 55 }));
    InvertImage(image, WhiteKey);
    EXPECT_EQ(PixelAt(image, 0, 0), (TBgrPixel { 255, 255, 255 }));
    EXPECT_EQ(PixelAt(image, 1, 0), (TBgrPixel { 10, 100, 200 }));
    EXPECT_EQ(PixelAt(image, 2, 0), (TBgrPixel { 255, 255, 255 }));
}

// A key that reads the same both ways, such as white, could not reveal swapped red and blue, hence
// three different values.
TEST(Invert, KeyPairsLikeChannels)
{
    // Key red 1, green 2, blue 3 matches the pixel stored blue 3, green 2, red 1 only.
    TBitmap image;
    image.SetSize(2, 1);
    SetPixel(image, 0, 0, { 3, 2, 1 });
    SetPixel(image, 1, 0, { 1, 2, 3 });
    InvertImage(image, MakeRGBKey(1, 2, 3));
    EXPECT_EQ(PixelAt(image, 0, 0), (TBgrPixel { 3, 2, 1 }));
    EXPECT_EQ(PixelAt(image, 1, 0), (TBgrPixel { 254, 253, 252 }));
}

} // namespace
