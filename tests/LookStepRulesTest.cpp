// Swap, the thick and inner outline, shadow, shake and hue against their
// rules: values worked out by hand on tiny asymmetric fixtures, and the
// outline and shadow against a pixel-by-pixel model over random pictures.
#include "BmpFile.h"
#include "SpellRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

// White stands for the empty background: a shadow falls on it alone, and an outline drawn outside
// grows from the pixels that are not white.
constexpr TBgrPixel White { 255, 255, 255 };

// The pixel's bytes run blue, green, red, so the arguments are turned round here and the tests can
// give colours in the usual order.
TBgrPixel Rgb(int R, int G, int B) { return { std::uint8_t(B), std::uint8_t(G), std::uint8_t(R) }; }

// Pixels go in row by row from the top, so with a width of 5 entry 7 lands at x 2, y 1. The list
// must hold Width * Height entries.
void Fill(TBitmap& Image, int Width, int Height, const std::vector<TBgrPixel>& Pixels)
{
    Image.SetSize(Width, Height);
    for (int i = 0; i < Width * Height; ++i)
        SetPixel(Image, i % Width, i / Width, Pixels[std::size_t(i)]);
}

TEST(Swap, PairsActAtOnceAndAPairToWhiteShowsAsRed254)
{
    // The colour called other differs from a by 1 in blue alone, which shows that a pair matches
    // only the exact colour.
    const TBgrPixel a = Rgb(10, 20, 30), b = Rgb(40, 50, 60), c = Rgb(70, 80, 90), other = Rgb(10, 20, 31);
    TBitmap image;
    Fill(image, 5, 1, { a, b, other, White, c });
    // The pairs form a chain. Worked one after another they would carry a, b and c all the way to
    // the last colour; acting at once, each pixel moves one link.
    SwapImage(image, { { { 10, 20, 30 }, { 40, 50, 60 } }, { { 40, 50, 60 }, { 70, 80, 90 } }, { { 70, 80, 90 }, { 255, 255, 255 } } });
    EXPECT_EQ(PixelsOf(image), (std::vector<TBgrPixel> { b, c, other, White, Rgb(254, 255, 255) }))
        << "A becomes B, not C; white stays; a pair to white shows as red 254";
}

// The outline's rule by brute force: the distance in its metric to the
// nearest pixel it grows from.
std::vector<TBgrPixel> ModelOutline(const TBitmap& Image, TRgb Colour, int Connect, int Width, bool Inside)
{
    const int w = Image.Width(), h = Image.Height();
    // Everything beyond the image counts as white, which is what makes an inside outline grow in
    // from the border.
    auto white = [&](int X, int Y) { return X < 0 || Y < 0 || X >= w || Y >= h || PixelAt(Image, X, Y) == White; };
    std::vector<TBgrPixel> out = PixelsOf(Image);
    // An outline in pure white could not be told from the background, so it becomes red 254, as in
    // the swap.
    const TBgrPixel colour = Rgb(Colour.R, Colour.G, Colour.B) == White ? Rgb(254, 255, 255) : Rgb(Colour.R, Colour.G, Colour.B);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // An outside outline paints white pixels only and an inside one coloured pixels only;
            // all others keep what they have.
            if (white(x, y) == Inside)
                continue;
            bool near = false;
            for (int v = y - Width; v <= y + Width && !near; ++v)
                for (int u = x - Width; u <= x + Width && !near; ++u) {
                    // With 8 the distance is the larger of the two offsets, a square; with 4 it is
                    // their sum, a diamond. A pixel one across and one down is at 1 in the first
                    // and at 2 in the second.
                    const int d = Connect == 8 ? std::max(std::abs(u - x), std::abs(v - y)) : std::abs(u - x) + std::abs(v - y);
                    const bool inImage = u >= 0 && v >= 0 && u < w && v < h;
                    near = d <= Width && (Inside ? white(u, v) : inImage && !white(u, v));
                }
            // Only the copy is painted while the distances are read from Image, so a painted pixel
            // never becomes a source for further ones.
            if (near)
                out[std::size_t(y * w + x)] = colour;
        }
    return out;
}

void RandomPicture(TBitmap& Image, std::mt19937& Random, int Width, int Height)
{
    std::vector<TBgrPixel> pixels;
    // About two pixels in three stay white. The coloured ones have red below 200, so none can be
    // mistaken for white or for the outline's red 254.
    for (int i = 0; i < Width * Height; ++i)
        pixels.push_back(Random() % 3 ? White : Rgb(int(Random() % 200), 30, 90));
    Fill(Image, Width, Height, pixels);
}

TEST(Outline, WidthsAndInsideAsTheRuleSaysInBothMetrics)
{
    // A fixed seed gives the same pictures on each run, so a failure can be repeated.
    std::mt19937 random(11);
    // One scratch serves every call, across pictures of differing size, so a result must not
    // depend on what the call before left in it. Widths 70 and 130 go past one and two of its 64
    // bit elements.
    std::vector<std::uint64_t> scratch;
    for (const int width : { 1, 2, 3, 8 })
        for (const int connect : { 4, 8 })
            for (const bool inside : { false, true })
                for (const auto& [w, h] : { std::pair { 7, 5 }, std::pair { 70, 9 }, std::pair { 130, 4 } }) {
                    TBitmap picture;
                    RandomPicture(picture, random, w, h);
                    TBitmap got;
                    got.Assign(picture);
                    // The outline is asked for in white, so each case also goes through the change
                    // to red 254.
                    OutlineImage(got, scratch, { 255, 255, 255 }, connect, width, inside);
                    ASSERT_EQ(PixelsOf(got), ModelOutline(picture, { 255, 255, 255 }, connect, width, inside))
                        << "width " << width << ", connect " << connect << (inside ? ", inside, " : ", ") << w << " x " << h;
                }
}

TEST(Outline, InsideReachesInFromTheImagesBorder)
{
    // A 5 x 3 block of colour filling the image: inside, the ring at width 1
    // is its border, and at width 2 everything.
    const TBgrPixel c = Rgb(1, 2, 3), o = Rgb(9, 9, 9);
    std::vector<std::uint64_t> scratch;
    TBitmap image;
    Fill(image, 5, 3, std::vector<TBgrPixel>(15, c));
    // No pixel in the image is white, so the ring can come only from what lies beyond the border.
    OutlineImage(image, scratch, { 9, 9, 9 }, 4, 1, true);
    EXPECT_EQ(PixelsOf(image), (std::vector<TBgrPixel> { o, o, o, o, o, o, c, c, c, o, o, o, o, o, o }));
    TBitmap all;
    Fill(all, 5, 3, std::vector<TBgrPixel>(15, c));
    // The middle row is 2 away from the outside above and below, so width 1 leaves its three inner
    // pixels and width 2 takes them.
    OutlineImage(all, scratch, { 9, 9, 9 }, 4, 2, true);
    EXPECT_EQ(PixelsOf(all), std::vector<TBgrPixel>(15, o));
}

TEST(Shadow, FallsOffEveryEdgeAndOnWhiteOnly)
{
    std::mt19937 random(5);
    std::vector<std::uint64_t> scratch;
    // The offsets cover both signs and zero. 16, -16 throws the shadow clear of both pictures,
    // which must then stay unchanged; -16, 0 does so only for the one 6 wide.
    for (const auto& [dx, dy] : { std::pair { 1, 1 }, std::pair { -3, 2 }, std::pair { 16, -16 }, std::pair { 0, -1 }, std::pair { -16, 0 } })
        for (const auto& [w, h] : { std::pair { 6, 5 }, std::pair { 90, 7 } }) {
            TBitmap picture;
            RandomPicture(picture, random, w, h);
            TBitmap got;
            got.Assign(picture);
            ShadowImage(got, scratch, { 20, 20, 40 }, dx, dy);
            std::vector<TBgrPixel> want = PixelsOf(picture);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Looks back from the pixel to the one that would cast on it: with dx 1 the
                    // shadow falls one to the right.
                    const int u = x - dx, v = y - dy;
                    // Both reads are from the untouched picture, so a shadow casts no shadow of
                    // its own.
                    if (PixelAt(picture, x, y) == White && u >= 0 && v >= 0 && u < w && v < h && !(PixelAt(picture, u, v) == White))
                        want[std::size_t(y * w + x)] = Rgb(20, 20, 40);
                }
            ASSERT_EQ(PixelsOf(got), want) << dx << ", " << dy << ", " << w << " x " << h;
        }
}

TEST(Shake, MovesByTheHashsOffsetsWithWhiteWhereNothingMovesIn)
{
    // Mix(seed * 2654435769 + t): for seed 0 and distance 2, ticks 0 to 3.
    const std::pair<int, int> seed0[] = { { -2, -2 }, { 0, -1 }, { -2, 1 }, { 1, 2 } };
    // Seed 5 at distance 8 reaches both -8 and 8, so the ends of the range belong to it.
    const std::pair<int, int> seed5[] = { { -5, 5 }, { -8, -3 }, { -8, 1 }, { 8, -7 } };
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(ShakeOffset(0, 2, t), seed0[t]) << "tick " << t;
        EXPECT_EQ(ShakeOffset(5, 8, t), seed5[t]) << "tick " << t;
    }
    const TBgrPixel a = Rgb(1, 0, 0), b = Rgb(2, 0, 0), c = Rgb(3, 0, 0), d = Rgb(4, 0, 0), e = Rgb(5, 0, 0), f = Rgb(6, 0, 0);
    // The same source bitmap is handed to both shifts, so the second one starts with whatever the
    // first left there.
    TBitmap image, source;
    Fill(image, 3, 2, { a, b, c, d, e, f });
    // One right and one up: d moves from the lower row's start to the upper row's middle. The
    // upper row leaves at the top, and f at the right.
    ShiftImage(image, source, 1, -1);
    EXPECT_EQ(PixelsOf(image), (std::vector<TBgrPixel> { White, d, e, White, White, White }));
    TBitmap left;
    Fill(left, 3, 2, { a, b, c, d, e, f });
    // Two to the left keeps only the last column, c and f, now in the first.
    ShiftImage(left, source, -2, 0);
    EXPECT_EQ(PixelsOf(left), (std::vector<TBgrPixel> { c, White, White, f, White, White }));
}

struct THueCase {
    int Degrees;
    TBgrPixel From, To;
};

class Hue : public testing::TestWithParam<THueCase> {};

TEST_P(Hue, TurnsAsTheRuleWorksOut)
{
    TBitmap image;
    Fill(image, 1, 1, { GetParam().From });
    HueImage(image, GetParam().Degrees);
    EXPECT_EQ(PixelAt(image, 0, 0), GetParam().To) << GetParam().Degrees << " degrees";
}

// The turn is counted in 256ths of a 60 degree sector, 1536 to the circle, so 360 and -360 end
// where they began. 10 degrees is 42.67, rounded to 43. Greys and white have no hue to turn.
INSTANTIATE_TEST_SUITE_P(Values, Hue,
    testing::Values(THueCase { 0, Rgb(200, 100, 50), Rgb(200, 100, 50) },
        THueCase { 360, Rgb(200, 100, 50), Rgb(200, 100, 50) }, THueCase { -360, Rgb(9, 200, 70), Rgb(9, 200, 70) },
        // s = 512 for 120 degrees, -512 for -120, 768 for 180.
        THueCase { 120, Rgb(255, 0, 0), Rgb(0, 255, 0) }, THueCase { -120, Rgb(255, 0, 0), Rgb(0, 0, 255) },
        THueCase { 180, Rgb(255, 0, 0), Rgb(0, 255, 255) }, THueCase { 120, Rgb(0, 0, 255), Rgb(255, 0, 0) },
        // h = floor(256 * 50 / 150) = 85, + 512 = 597: sector 2, f = 85,
        // (150 * 85 + 128) >> 8 = 50.
        THueCase { 120, Rgb(200, 100, 50), Rgb(50, 200, 100) },
        // h = 230, + 43 (10 degrees) = 273: sector 1, f = 17, down 255 - 17.
        THueCase { 10, Rgb(255, 230, 0), Rgb(238, 255, 0) },
        THueCase { 120, Rgb(128, 128, 128), Rgb(128, 128, 128) }, THueCase { 77, White, White }));

TEST(HueSteps, KeyFramesMoveInRoundedSteps)
{
    TAmount degrees;
    // Tick 2 is halfway between the keys at 0 and 4, hence half of 120.
    degrees.Keys = { { 0, 0 }, { 4, 120 } };
    EXPECT_EQ(degrees.WeightAt(2), 60);
    TBitmap image;
    Fill(image, 1, 1, { Rgb(255, 0, 0) });
    HueImage(image, degrees.WeightAt(2));
    EXPECT_EQ(PixelAt(image, 0, 0), Rgb(255, 255, 0)) << "60 degrees: s = 256, red to yellow";
}

} // namespace
