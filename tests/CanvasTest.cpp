// Drawing one bitmap onto another: at the source's size, clipped to the
// target, with the transparent colour left out when transparency is on.
#include "BmpFile.h"
#include "TBitmap.h"
#include "EveryKernelTarget.h"
#include "TCanvas.h"

#include <limits>

#include <gtest/gtest.h>

namespace {

// Draws small bitmaps through a canvas and compares the target with a reference worked out
// separately, one pixel at a time. Expected reads the size, key and transparency flag from the
// source itself, so a test sets those first and then passes the same bitmap to both Draw and
// Expected. Back fills the target beforehand wherever Expected is used, because Expected returns
// it for each pixel the source misses or leaves out by its key.
constexpr TBgrPixel Back { 10, 20, 30 };

// A 3 x 2 source: white in its middle column, distinct colours elsewhere.
void MakeSource(TBitmap& Source)
{
    // Column 1 is not written below, so it keeps the fill SetSize gives when no colour is passed;
    // the tests need that fill to be white.
    Source.SetSize(3, 2);
    SetPixel(Source, 0, 0, { 1, 2, 3 });
    SetPixel(Source, 2, 0, { 4, 5, 6 });
    SetPixel(Source, 0, 1, { 7, 8, 9 });
    SetPixel(Source, 2, 1, { 0, 0, 0 });
}

// What the target should hold after drawing Source at (X, Y), computed pixel by pixel.
std::vector<TBgrPixel> Expected(const TBitmap& Source, int TargetWidth, int TargetHeight, int X, int Y)
{
    std::vector<TBgrPixel> pixels;
    for (int y = 0; y < TargetHeight; ++y) {
        for (int x = 0; x < TargetWidth; ++x) {
            // Target to source coordinates: with X = -2, target column 0 gives sx = 2, the
            // source's last column.
            const int sx = x - X, sy = y - Y;
            TBgrPixel p = Back;
            if (sx >= 0 && sy >= 0 && sx < Source.Width() && sy < Source.Height()) {
                const TBgrPixel s = PixelAt(Source, sx, sy);
                const TColor key = Source.TransparentColor();
                const bool keyed = Source.Transparent() && s == TBgrPixel { BlueOf(key), GreenOf(key), RedOf(key) };
                if (!keyed)
                    p = s;
            }
            // Row by row from the top, the order PixelsOf must share for the vectors to compare
            // equal.
            pixels.push_back(p);
        }
    }
    return pixels;
}

// Where the source's top left corner lands on the target; negative values cut off its left columns
// or top rows.
struct TPlacement {
    int X, Y;
};

class CanvasDraw : public testing::TestWithParam<TPlacement> {};

TEST_P(CanvasDraw, ClipsAndKeysAtEveryPlace)
{
    for (bool transparent : { false, true }) {
        TBitmap source;
        MakeSource(source);
        source.SetTransparentColor(clWhite);
        source.SetTransparent(transparent);
        TBitmap target;
        target.SetSize(5, 4, RGBToColor(Back.R, Back.G, Back.B));
        target.Canvas()->Draw(GetParam().X, GetParam().Y, &source);
        EXPECT_EQ(PixelsOf(target), Expected(source, 5, 4, GetParam().X, GetParam().Y))
            << "at " << GetParam().X << "," << GetParam().Y << (transparent ? " transparent" : " opaque");
    }
}

// For a 3 x 2 source on a 5 x 4 target, X = 4 and X = -2 leave one column visible, while X = 5 and
// X = -3 are the first places with none. Y = 3 and -1 against 4 and -2 do the same for rows.
INSTANTIATE_TEST_SUITE_P(Edges, CanvasDraw,
    testing::Values(TPlacement { 0, 0 }, TPlacement { 1, 1 }, TPlacement { -2, 0 }, TPlacement { 0, -1 },
        TPlacement { 4, 0 }, TPlacement { 0, 3 }, TPlacement { 3, 3 }, TPlacement { -1, -1 }, TPlacement { 5, 0 },
        TPlacement { 0, 4 }, TPlacement { -3, 0 }, TPlacement { 0, -2 }, TPlacement { -100, 50 }));

// Every compiled target the CPU runs, each wide source size from one pixel
// to past two whole vectors of the widest target, keyed by white and by a
// colour, with pixels one step off the key mixed in.
class KeyedDrawOnEveryTarget : public TOnEveryKernelTarget { };

TEST_P(KeyedDrawOnEveryTarget, KeysEveryPixelExactly)
{
    for (TColor key : { clWhite, RGBToColor(12, 34, 56) })
        for (int width = 1; width <= 140; ++width) {
            TBitmap source;
            source.SetSize(width, 3);
            const TBgrPixel k { BlueOf(key), GreenOf(key), RedOf(key) };
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x) {
                    // Since 7 and 5 share no factor, five neighbouring pixels hold each kind once:
                    // row 0 runs 0, 2, 4, 1, 3. Kinds 1 and 2 miss the key by one bit in blue or
                    // red; 3 and 4 have red 200, which neither key has.
                    const int kind = (x * 7 + y * 3) % 5;
                    SetPixel(source, x, y,
                        kind == 0 ? k
                            : kind == 1 ? TBgrPixel { std::uint8_t(k.B ^ 1), k.G, k.R }
                            : kind == 2 ? TBgrPixel { k.B, k.G, std::uint8_t(k.R ^ 0x80) }
                                        : TBgrPixel { std::uint8_t(x), std::uint8_t(y * 40), 200 });
                }
            source.SetTransparentColor(key);
            source.SetTransparent(true);
            // The target is 7 wider than the source, so X = 9 cuts off the last two columns and Y
            // = -2 leaves only source row 2. X = -5 starts at source column 5, so widths up to 5
            // draw nothing.
            for (TPlacement at : { TPlacement { 0, 0 }, TPlacement { -5, 1 }, TPlacement { 9, -2 } }) {
                TBitmap target;
                target.SetSize(width + 7, 4, RGBToColor(Back.R, Back.G, Back.B));
                target.Canvas()->Draw(at.X, at.Y, &source);
                ASSERT_EQ(PixelsOf(target), Expected(source, width + 7, 4, at.X, at.Y))
                    << KernelTargetName(GetParam()) << ", width " << width << ", at " << at.X << "," << at.Y;
            }
        }
}

INSTANTIATE_ON_EVERY_KERNEL_TARGET(KeyedDrawOnEveryTarget);

TEST(Canvas, PointsNearTheEndsOfIntDrawNothing)
{
    TBitmap source;
    MakeSource(source);
    source.SetTransparent(true);
    TBitmap target;
    target.SetSize(5, 4, RGBToColor(Back.R, Back.G, Back.B));
    int changes = 0;
    target.Canvas()->OnChange = [&](const TRect&) { ++changes; };
    // Adding the source's width of 3 to most does not fit an int, so clipping has to avoid such
    // sums.
    constexpr int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    for (TPlacement at : { TPlacement { most, 0 }, TPlacement { least, 0 }, TPlacement { 0, most }, TPlacement { 0, least },
             TPlacement { most, most }, TPlacement { least, least }, TPlacement { most - 1, least + 1 } })
        target.Canvas()->Draw(at.X, at.Y, &source);
    EXPECT_EQ(changes, 0);
    // Any place wholly outside gives a target full of Back; 1000 also keeps the subtraction x - X
    // in Expected from overflowing, as least would.
    EXPECT_EQ(PixelsOf(target), Expected(source, 5, 4, 1000, 1000));
}

TEST(Canvas, KeyIsTheSourcesTransparentColour)
{
    TBitmap source;
    MakeSource(source);
    source.SetTransparentColor(RGBToColor(3, 2, 1)); // pixel (0, 0) is blue 1, green 2, red 3
    source.SetTransparent(true);
    TBitmap target;
    target.SetSize(3, 2, clBlack);
    target.Canvas()->Draw(0, 0, &source);
    EXPECT_EQ(PixelAt(target, 0, 0), (TBgrPixel { 0, 0, 0 }));
    // White is copied here, which shows that the key comes from the source and is not fixed at
    // white.
    EXPECT_EQ(PixelAt(target, 1, 0), (TBgrPixel { 255, 255, 255 }));
}

TEST(Canvas, ReportsTheChangedAreaAndNothingWhenOutside)
{
    TBitmap source;
    MakeSource(source);
    TBitmap target;
    target.SetSize(5, 4);
    std::vector<TRect> areas;
    target.Canvas()->OnChange = [&](const TRect& Area) { areas.push_back(Area); };
    // Source columns 1 and 2 land on target columns 0 and 1, and only source row 0 fits, on row 3:
    // hence the single area 0, 3, 2 x 1 below.
    target.Canvas()->Draw(-1, 3, &source);
    target.Canvas()->Draw(9, 9, &source);
    target.Canvas()->Draw(0, 0, nullptr);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].Left, 0);
    EXPECT_EQ(areas[0].Top, 3);
    EXPECT_EQ(areas[0].Width, 2);
    EXPECT_EQ(areas[0].Height, 1);
}

TEST(Canvas, LeavesRowPaddingAlone)
{
    TBitmap source;
    source.SetSize(5, 1, clRed); // 15 bytes a row, one byte of padding
    TBitmap target;
    target.SetSize(5, 1, clBlack);
    // Marks the padding byte, index 15 of a 16-byte row; a draw that copied whole rows would
    // overwrite it.
    target.ScanLine(0)[15] = 0xAB;
    target.Canvas()->Draw(0, 0, &source);
    EXPECT_EQ(target.ScanLine(0)[15], 0xAB);
}

} // namespace
