// The pixel filters against the arithmetic they promise, on images whose
// rows are padded, and against slow reference versions over many sizes.
#include "BmpFile.h"
#include "GraphicFX.h"
#include "ReferenceModel.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr TRGBKey WhiteKey { 255, 255, 255 };
constexpr std::uint8_t PaddingMark = 0xA5;

// An image with random pixels, some of them white, and marked padding bytes.
void FillRandom(TBitmap& Image, int Width, int Height, unsigned Seed)
{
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
        for (std::size_t i = std::size_t(3 * Width); i < Image.Stride(); ++i)
            row[i] = PaddingMark;
    }
}

void ExpectPaddingKept(const TBitmap& Image)
{
    for (int y = 0; y < Image.Height(); ++y)
        for (std::size_t i = std::size_t(3 * Image.Width()); i < Image.Stride(); ++i)
            ASSERT_EQ(Image.ScanLine(y)[i], PaddingMark) << "row " << y;
}

struct TSize {
    int Width, Height;
};

class FiltersMatchReference : public testing::TestWithParam<TSize> {};

template <class A, class B>
std::vector<std::pair<A, B>> Combinations(std::initializer_list<A> First, std::initializer_list<B> Second)
{
    std::vector<std::pair<A, B>> all;
    for (const A& a : First)
        for (const B& b : Second)
            all.emplace_back(a, b);
    return all;
}

TEST_P(FiltersMatchReference, OnRandomImages)
{
    const auto [w, h] = GetParam();
    const auto everyKernel
        = { TFilterKernels::Best, TFilterKernels::Avx2, TFilterKernels::Ssse3, TFilterKernels::Sse2, TFilterKernels::ByteStream };
    const auto keys = { WhiteKey, TRGBKey { 12, 34, 56 } };
    for (const auto& [kernels, key] : Combinations(everyKernel, keys)) {
        SelectFilterKernels(kernels);
        TBitmap image;
        FillRandom(image, w, h, unsigned(w * 131 + h));
        SetPixel(image, 0, 0, { key.B, key.G, key.R });
        if (w > 1) // a pixel one step off the key is not the key
            SetPixel(image, 1, 0, { key.B, key.G, std::uint8_t(key.R ^ 1) });
        PixelArray rows;
        FillPixelArray(rows, image);

        auto expected = RefInvert(RefFromBitmap(image), key);
        InvertImage(image, key);
        EXPECT_EQ(RefFromBitmap(image), expected) << "invert " << w << "x" << h << ", kernels " << int(kernels);

        expected = RefGrey(RefFromBitmap(image), key);
        GrayscaleImage(image, rows, key);
        EXPECT_EQ(RefFromBitmap(image), expected) << "grey " << w << "x" << h << ", kernels " << int(kernels);
        ExpectPaddingKept(image);
    }
    for (const auto kernels : everyKernel) {
        SelectFilterKernels(kernels);
        TBitmap image;
        FillRandom(image, w, h, unsigned(w + h * 977));
        const auto expected = RefBlur(RefFromBitmap(image));
        MotionBlurImage(image);
        EXPECT_EQ(RefFromBitmap(image), expected) << "blur " << w << "x" << h << ", kernels " << int(kernels);
        ExpectPaddingKept(image);
    }
    SelectFilterKernels(TFilterKernels::Best);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FiltersMatchReference,
    testing::Values(TSize { 1, 1 }, TSize { 2, 2 }, TSize { 3, 3 }, TSize { 4, 3 }, TSize { 3, 5 }, TSize { 4, 2 },
        TSize { 5, 4 }, TSize { 21, 3 }, TSize { 22, 3 }, TSize { 42, 2 }, TSize { 37, 5 }, TSize { 64, 17 }, TSize { 101, 33 },
        TSize { 260, 7 }));

struct TBlurCase {
    std::uint8_t A, B, C, Result;
};

class BlurArithmetic : public testing::TestWithParam<TBlurCase> {};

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
    EXPECT_EQ(PixelAt(image, 4, 1), (TBgrPixel { 120, 60, 30 }));
    EXPECT_EQ(PixelAt(image, 3, 1), (TBgrPixel { 80, 40, 20 }));
    EXPECT_EQ(PixelAt(image, 2, 1), (TBgrPixel { 40, 20, 10 }));
    EXPECT_EQ(PixelAt(image, 1, 1), (TBgrPixel { 0, 0, 0 }));
    const auto after = PixelsOf(image);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 7; ++x) {
            const bool border = y == 0 || y == 3 || x == 0 || x >= 5;
            if (border) {
                EXPECT_EQ(after[std::size_t(y * 7 + x)], before[std::size_t(y * 7 + x)]) << x << "," << y;
            }
        }
    }
}

TEST(MotionBlur, NarrowOrFlatImagesStayAsTheyAre)
{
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
    FillPixelArray(rows, other);
    FilterRows.clear();
    GrayscaleImage(image, rows, WhiteKey);
    EXPECT_EQ(PixelAt(other, 0, 0), (TBgrPixel { 85, 85, 85 }));
    EXPECT_EQ(PixelAt(image, 0, 0), (TBgrPixel { 0, 0, 255 }));
    EXPECT_TRUE(FilterRows.empty());
}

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
