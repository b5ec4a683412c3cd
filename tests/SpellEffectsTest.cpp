// The spells' effects and key-frame weights against values worked out by
// hand on small asymmetric sprites, and a spell's tick count: from, until
// and every, ticks with and without repeat.
#include "BmpFile.h"
#include "EveryKernelTarget.h"
#include "Random.h"
#include "EffectTable.h"
#include "SpellRun.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

// Pixels given as (red, green, blue), rows top first.
struct TRgbPixel {
    // Red comes first here, while TBgrPixel starts with blue; Fill and Bgr swap the order. The
    // channels are int so that the tables below need no casts, and are narrowed to bytes on the
    // way out.
    int R, G, B;
};

// Entry i goes to column i % Width and row i / Width, so in a sprite 3 wide entry 4 lands at (1,
// 1). Pixels must hold at least Width * Height entries, because the loop indexes it without
// checking.
void Fill(TBitmap& Image, int Width, int Height, const std::vector<TRgbPixel>& Pixels)
{
    Image.SetSize(Width, Height);
    for (int i = 0; i < Width * Height; ++i) {
        const TRgbPixel p = Pixels[std::size_t(i)];
        SetPixel(Image, i % Width, i / Width, { std::uint8_t(p.B), std::uint8_t(p.G), std::uint8_t(p.R) });
    }
}

// Turns an expected table into the blue-first form, keeping its order, so that it can be compared
// directly with what PixelsOf returns.
std::vector<TBgrPixel> Bgr(const std::vector<TRgbPixel>& Pixels)
{
    std::vector<TBgrPixel> out;
    for (const TRgbPixel p : Pixels)
        out.push_back({ std::uint8_t(p.B), std::uint8_t(p.G), std::uint8_t(p.R) });
    return out;
}

// White is the background: the colour effects skip it, and the outline is drawn on it.
constexpr TRgbPixel W { 255, 255, 255 };

// Every effect is one entry: a unique name, and the function its kind runs,
// so that no effect can be listed and then do nothing.
TEST(EffectTable, EachEntryHasAUniqueNameAndTheFunctionOfItsKind)
{
    std::set<std::string> names;
    for (const TEffectEntry& entry : EffectTable()) {
        EXPECT_TRUE(names.insert(std::string(entry.Name)).second) << entry.Name;
        // Addresses are compared, not contents, so looking up an effect has to lead back to this
        // very entry. A table out of step with the enum, or a lookup returning a copy, would fail.
        EXPECT_EQ(&EntryOf(entry.Effect), &entry) << entry.Name;
        EXPECT_EQ(EffectNamed(entry.Name), &entry);
        // Comparing two truth values checks both directions: the function of the entry's own kind
        // must be set, and those of the other two kinds must be null.
        EXPECT_EQ(entry.PerPixel != nullptr, entry.Kind == TEffectKind::PerPixel) << entry.Name;
        EXPECT_EQ(entry.WholeImage != nullptr, entry.Kind == TEffectKind::WholeImage) << entry.Name;
        EXPECT_EQ(entry.Look != nullptr, entry.Kind == TEffectKind::Look) << entry.Name;
        for (const TSettingKey& key : entry.Keys)
            EXPECT_NE(key.Read, nullptr) << entry.Name << " " << key.Name;
    }
    // Pins the order as well as the names, so adding, renaming or moving an effect means changing
    // this string too.
    EXPECT_EQ(EffectNameList(), "cycle, stir, invert, grey, tint, ramp, outline, dissolve, blink, swap, shadow, shake, hue");
}

// The look steps that vectorise, on every kernel target, against their
// rules worked out pixel by pixel: random sizes (rows that end inside a
// vector), white and nearly white pixels, weights from 0 to 256.
class LookStepsOnEveryTarget : public TOnEveryKernelTarget {};

// Each round draws one random image and one set of parameters, runs six steps on separate copies,
// and works out every expected pixel from the unchanged original with plain scalar arithmetic. The
// seed is fixed and the standard defines the output of mt19937, so a failing round can be
// reproduced.
TEST_P(LookStepsOnEveryTarget, MatchTheirRules)
{
    std::mt19937 random(7);
    auto byte = [&] { return std::uint8_t(random() % 256); };
    // A computed colour that comes out pure white is stored with red 254, because (255, 255, 255)
    // would turn a sprite pixel into background. Pixels that are meant to vanish, as in the
    // dissolve, must therefore not go through here.
    auto put = [](TBgrPixel& P, int B, int G, int R) {
        P = { std::uint8_t(B), std::uint8_t(G), std::uint8_t(B == 255 && G == 255 && R == 255 ? 254 : R) };
    };
    // The test's own copy of the hash behind the dissolve pattern. It relies on unsigned 32-bit
    // multiplication wrapping around.
    const auto mix32 = [](std::uint32_t N) {
        N ^= N >> 16;
        N *= 0x7FEB352Du;
        N ^= N >> 15;
        N *= 0x846CA68Bu;
        return N ^ (N >> 16);
    };
    // Shared by all rounds, so the outline step meets a buffer last used for an image of another
    // size, and what is left in it must not affect the result.
    std::vector<std::uint64_t> scratch;
    for (int round = 0; round < 60; ++round) {
        const int width = 1 + int(random() % 150), height = 1 + int(random() % 4);
        TBitmap image;
        image.SetSize(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // About a quarter of the pixels are pure white and another quarter miss it only by
                // a red of 250 to 254. These catch a white test that looks at fewer than three
                // channels or allows a tolerance.
                const int kind = int(random() % 4);
                SetPixel(image, x, y,
                    kind == 0       ? TBgrPixel { 255, 255, 255 }
                        : kind == 1 ? TBgrPixel { 255, 255, std::uint8_t(250 + random() % 5) }
                                    : TBgrPixel { byte(), byte(), byte() });
            }
        const TRgb colour { byte(), byte(), byte() };
        // Random draws would seldom hit the two ends, so rounds 0, 7, 14 and so on take the full
        // weight 256 and rounds 1, 8, 15 and so on take 0.
        const int weight = round % 7 == 0 ? 256 : round % 7 == 1 ? 0 : int(random() % 257);
        const std::uint32_t seed = std::uint32_t(random());
        // With three colours, lightness 86 to 170 picks the middle one. It is white, so the ramp
        // also has to produce the red 254 substitute.
        const std::vector<TRgb> ramp { colour, { 255, 255, 255 }, { byte(), byte(), byte() } };
        // Steps 0 and 1 tint by Mix and Add, 2 and 3 dissolve without and with an edge, 4 is the
        // ramp and 5 the outline.
        for (const int step : { 0, 1, 2, 3, 4, 5 }) {
            TBitmap got;
            got.Assign(image);
            const std::optional<TRgb> edge = step == 3 ? std::optional<TRgb>(TRgb { 255, 255, 255 }) : std::nullopt;
            // The dissolve gets half the weight, 0 to 128, so even with the 40 wide edge band the
            // pixels whose hash byte is 168 or more keep their colour and are compared too.
            if (step < 2)
                TintImage(got, colour, weight, step == 0 ? TBlend::Mix : TBlend::Add);
            else if (step < 4)
                DissolveImage(got, weight / 2, seed, edge, 40);
            else if (step == 4)
                RampImage(got, ramp);
            else
                OutlineImage(got, scratch, colour, round % 2 ? 8 : 4);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    TBgrPixel want = PixelAt(image, x, y);
                    // Places outside the image count as white, so the border itself never causes
                    // an outline. The original image is read, not the result, so outline pixels
                    // already drawn do not count as neighbours.
                    const auto whiteAt = [&](int X, int Y) {
                        return X < 0 || Y < 0 || X >= width || Y >= height || PixelAt(image, X, Y) == TBgrPixel { 255, 255, 255 };
                    };
                    // The outline is settled before the white check below, because it is the one
                    // step here that changes white pixels and leaves the coloured ones alone.
                    if (step == 5) {
                        bool near = !whiteAt(x - 1, y) || !whiteAt(x + 1, y) || !whiteAt(x, y - 1) || !whiteAt(x, y + 1);
                        if (round % 2)
                            near = near || !whiteAt(x - 1, y - 1) || !whiteAt(x + 1, y - 1) || !whiteAt(x - 1, y + 1)
                                || !whiteAt(x + 1, y + 1);
                        if (whiteAt(x, y) && near)
                            put(want, colour.B, colour.G, colour.R);
                        ASSERT_EQ(PixelAt(got, x, y), want) << "outline, " << width << " x " << height << ", pixel " << x
                                                            << "," << y;
                        continue;
                    }
                    if (want == TBgrPixel { 255, 255, 255 }) {
                        ASSERT_EQ(PixelAt(got, x, y), want) << "white stays";
                        continue;
                    }
                    const int b = want.B, g = want.G, r = want.R;
                    if (step == 0) {
                        // Adding 128 before the shift rounds to the nearest 256th. The difference
                        // may be negative, and the shift then rounds down. At weight 256 the
                        // result is exactly the target: from 10 to 200, (190 * 256 + 128) >> 8 =
                        // 190, and 10 + 190 = 200.
                        const auto m = [&](int C, int Into) { return C + (((Into - C) * weight + 128) >> 8); };
                        put(want, m(b, colour.B), m(g, colour.G), m(r, colour.R));
                    } else if (step == 1) {
                        const auto a = [&](int C, int Into) { return std::min(255, C + ((Into * weight + 128) >> 8)); };
                        put(want, a(b, colour.B), a(g, colour.G), a(r, colour.R));
                    } else if (step == 4) {
                        // The multiplication binds tighter than the shift, so the index is
                        // (lightness * size) >> 8. The factors 77, 150 and 29 add up to 256, which
                        // keeps lightness at 255 or less and the index below the size: 255 * 3 >>
                        // 8 = 2.
                        const TRgb c = ramp[std::size_t((77 * r + 150 * g + 29 * b + 128) >> 8) * ramp.size() >> 8];
                        put(want, c.B, c.G, c.R);
                    } else {
                        // The pixel's number counts along rows of the image's width, and only the
                        // top byte of the hash is used, giving a v from 0 to 255.
                        const int v = int(mix32(seed * 0x9E3779B9u + std::uint32_t(y * width + x)) >> 24);
                        // White is tested first, so the edge colour covers only v from weight / 2
                        // up to, but not including, weight / 2 + 40. At weight 0 nothing turns
                        // white, yet pixels with v below 40 already show the edge.
                        if (v < weight / 2)
                            want = { 255, 255, 255 };
                        else if (edge && v < weight / 2 + 40)
                            want = { 255, 255, 254 };
                    }
                    ASSERT_EQ(PixelAt(got, x, y), want) << "step " << step << ", " << width << " x " << height
                                                        << ", pixel " << x << "," << y << ", weight " << weight;
                }
        }
    }
}

INSTANTIATE_ON_EVERY_KERNEL_TARGET(LookStepsOnEveryTarget);

TEST(KeyFrames, WeightsOfValuesAndBetweenKeys)
{
    // Weights are counted in 256ths, so 0.0625 * 256 = 16. Full weight is 256 rather than 255,
    // which lets a shift by 8 reach the target colour exactly.
    EXPECT_EQ(WeightOf(0.0), 0);
    EXPECT_EQ(WeightOf(0.0625), 16);
    EXPECT_EQ(WeightOf(0.5), 128);
    EXPECT_EQ(WeightOf(0.3), 77); // 76.8 rounds up
    EXPECT_EQ(WeightOf(1.0), 256);

    // Falling from 256 at tick 0 to 0 at tick 3: 256 + floor((-512 t + 3) / 6).
    const TAmount falling { { { 0, 256 }, { 3, 0 } } };
    // At tick 1, -509 / 6 is about -84.8 and must round down to -85, giving 171; cutting towards
    // zero would give 172. Tick 9 lies past the last key and holds its weight.
    EXPECT_EQ((std::vector<int> { falling.WeightAt(0), falling.WeightAt(1), falling.WeightAt(2), falling.WeightAt(3),
                  falling.WeightAt(9) }),
        (std::vector<int> { 256, 171, 85, 0, 0 }));
    // Rising: floor((512 t + 3) / 6).
    const TAmount rising { { { 0, 0 }, { 3, 256 } } };
    EXPECT_EQ((std::vector<int> { rising.WeightAt(1), rising.WeightAt(2) }), (std::vector<int> { 85, 171 }));
    // Before the first key its weight holds; three keys.
    const TAmount three { { { 2, 100 }, { 4, 200 }, { 10, 50 } } };
    // Tick 3 is halfway from 100 to 200 and tick 7 halfway from 200 to 50. Tick 4 falls on a key
    // and takes its weight unchanged, and tick 11 holds the last one.
    EXPECT_EQ((std::vector<int> { three.WeightAt(0), three.WeightAt(3), three.WeightAt(4), three.WeightAt(7),
                  three.WeightAt(11) }),
        (std::vector<int> { 100, 150, 200, 125, 50 }));
}

// Name becomes part of the test's name, so it must be unique within the list and consist of
// letters, digits or underscores.
struct TTintCase {
    const char* Name;
    TBlend Blend;
    TRgb Colour;
    int Weight;
    TRgbPixel Before, After;
};

class Tint : public testing::TestWithParam<TTintCase> {};

// A pixel, then a white one that every blend leaves alone.
TEST_P(Tint, BlendsEveryChannelAndLeavesWhiteAlone)
{
    const TTintCase c = GetParam();
    TBitmap image;
    Fill(image, 2, 1, { c.Before, W });
    TintImage(image, c.Colour, c.Weight, c.Blend);
    EXPECT_EQ(PixelsOf(image), Bgr({ c.After, W }));
}

// In the Multiply case 65280 is 255 * 256 and 32640 is half of that, so the division rounds to
// nearest: 6586240 / 65280 is about 100.9, which is floored to 100.
INSTANTIATE_TEST_SUITE_P(Blends, Tint,
    testing::Values(
        // 10 + floor((190 * 128 + 128) / 256) = 105; 20 + 40 = 60; 30 + floor(-3712 / 256) = 15.
        TTintCase { "MixHalfway", TBlend::Mix, { 200, 100, 0 }, 128, { 10, 20, 30 }, { 105, 60, 15 } },
        TTintCase { "MixNone", TBlend::Mix, { 200, 100, 0 }, 0, { 10, 20, 30 }, { 10, 20, 30 } },
        // min(255, 100 + 100) = 200; 250 + 50 caps at 255; 30 + 0.
        TTintCase { "Add", TBlend::Add, { 200, 100, 0 }, 128, { 100, 250, 30 }, { 200, 255, 30 } },
        // floor((200 * 32768 + 32640) / 65280) = 100; 100 * 65280 + 32640 gives 100; 0.
        TTintCase { "Multiply", TBlend::Multiply, { 128, 255, 0 }, 256, { 200, 100, 50 }, { 100, 100, 0 } },
        // All the way to white shows as red 254, not as background.
        TTintCase { "MixToWhite", TBlend::Mix, { 255, 255, 255 }, 256, { 10, 20, 30 }, { 254, 255, 255 } },
        TTintCase { "AddToWhite", TBlend::Add, { 255, 255, 255 }, 256, { 1, 2, 3 }, { 254, 255, 255 } }),
    [](const testing::TestParamInfo<TTintCase>& Info) { return Info.param.Name; });

TEST(Ramp, OfTwoAndOfSixteenColoursByLightness)
{
    // L = floor((77 R + 150 G + 29 B + 128) / 256): (200, 200, 200) has 200,
    // which is colour floor(200 * 2 / 256) = 1; (10, 10, 10) has 10: colour 0.
    TBitmap two;
    Fill(two, 3, 1, { { 200, 200, 200 }, { 10, 10, 10 }, W });
    RampImage(two, { { 0, 0, 0 }, { 255, 255, 255 } });
    EXPECT_EQ(PixelsOf(two), Bgr({ { 254, 255, 255 }, { 0, 0, 0 }, W }));

    std::vector<TRgb> sixteen;
    // Red is 16 times the colour's index, so the expected pixels show which colour was picked: red
    // 64 means colour 4, red 144 colour 9.
    for (int k = 0; k < 16; ++k)
        sixteen.push_back({ std::uint8_t(16 * k), 7, std::uint8_t(255 - 16 * k) });
    // (255, 0, 0): L = floor((19635 + 128) / 256) = 77, colour 4; (0, 0, 255):
    // L = 29, colour 1; (0, 255, 0): L = 149, colour 9; (254, 255, 255): 255, colour 15.
    TBitmap many;
    // The last pixel is one step short of white and must be recoloured like any other, not skipped
    // as background.
    Fill(many, 4, 1, { { 255, 0, 0 }, { 0, 0, 255 }, { 0, 255, 0 }, { 254, 255, 255 } });
    RampImage(many, sixteen);
    EXPECT_EQ(PixelsOf(many), Bgr({ { 64, 7, 191 }, { 16, 7, 239 }, { 144, 7, 111 }, { 240, 7, 15 } }));
}

TEST(Outline, FourAndEightNeighboursOfOnePixel)
{
    // x is the sprite's pixel and o the outline as it should appear; o must stay equal to the
    // colour handed to OutlineImage below.
    const TRgbPixel x { 10, 20, 30 }, o { 0, 0, 200 };
    const TRgb colour { 0, 0, 200 };
    std::vector<std::uint64_t> scratch;
    TBitmap four;
    Fill(four, 3, 3, { W, W, W, W, x, W, W, W, W });
    OutlineImage(four, scratch, colour, 4);
    EXPECT_EQ(PixelsOf(four), Bgr({ W, o, W, o, x, o, W, o, W }));
    TBitmap eight;
    Fill(eight, 3, 3, { W, W, W, W, x, W, W, W, W });
    OutlineImage(eight, scratch, colour, 8);
    EXPECT_EQ(PixelsOf(eight), Bgr({ o, o, o, o, x, o, o, o, o }));
}

TEST(Outline, AtTheBorderAndFromThePixelsBeforeTheStep)
{
    const TRgbPixel x { 10, 20, 30 }, o { 254, 255, 255 }; // a white outline shows as red 254
    std::vector<std::uint64_t> scratch;
    // The sprite keeps its size: nothing is drawn outside it.
    TBitmap corner;
    // The pixel in the corner has only three neighbours inside the sprite, two beside it and one
    // diagonal, and with 8 neighbours all three are outlined.
    Fill(corner, 2, 2, { x, W, W, W });
    OutlineImage(corner, scratch, { 255, 255, 255 }, 8);
    EXPECT_EQ(PixelsOf(corner), Bgr({ x, o, o, o }));
    // The second white pixel's neighbour was white before the step: it stays.
    TBitmap row;
    // The outline's red of 254 makes it non-white, so a step that read its own output would carry
    // on along the row and give x, o, o, o.
    Fill(row, 4, 1, { x, W, W, W });
    OutlineImage(row, scratch, { 255, 255, 255 }, 4);
    EXPECT_EQ(PixelsOf(row), Bgr({ x, o, W, W }));
}

// Past 64 pixels a row, where the flags of neighbours cross words: against
// the rule read straight off the pixels.
TEST(Outline, AcrossWideRowsAsTheRuleSays)
{
    // At 64 flags to a word, 131 columns fill two words and 3 bits of a third. The columns chosen
    // below lie on both sides of the word boundaries at 64 and 128 and at both ends of the row.
    const int width = 131, height = 5;
    std::vector<TRgbPixel> pixels(std::size_t(width * height), W);
    for (const int x : { 0, 62, 63, 64, 65, 100, 127, 128, 130 })
        pixels[std::size_t(2 * width + x)] = { 9, 8, 7 };
    // These two sit in the first and last rows, where there is no row above or below. Column 64
    // must outline column 63 in the word before, and column 127 must outline column 128 in the
    // word after.
    pixels[std::size_t(0 * width + 64)] = { 1, 2, 3 };
    pixels[std::size_t(4 * width + 127)] = { 1, 2, 3 };
    for (const int connect : { 4, 8 }) {
        TBitmap image;
        Fill(image, width, height, pixels);
        std::vector<std::uint64_t> scratch;
        OutlineImage(image, scratch, { 0, 0, 200 }, connect);
        // Reads the input list rather than the image, which has already been outlined by now.
        // Places outside the sprite count as white.
        auto nonWhite = [&](int X, int Y) {
            return X >= 0 && Y >= 0 && X < width && Y < height
                && !(pixels[std::size_t(Y * width + X)].R == 255 && pixels[std::size_t(Y * width + X)].G == 255
                    && pixels[std::size_t(Y * width + X)].B == 255);
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Goes through the 3 x 3 block around the pixel, leaving out the centre. With
                // connect 4 the diagonals, where dx and dy are both non-zero, are left out as
                // well.
                bool edge = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((dx != 0 || dy != 0) && (connect == 8 || dx == 0 || dy == 0))
                            edge = edge || nonWhite(x + dx, y + dy);
                const TRgbPixel p = pixels[std::size_t(y * width + x)];
                const TRgbPixel expected = !nonWhite(x, y) && edge ? TRgbPixel { 0, 0, 200 } : p;
                ASSERT_EQ(PixelAt(image, x, y), (TBgrPixel { std::uint8_t(expected.B), std::uint8_t(expected.G),
                                                    std::uint8_t(expected.R) }))
                    << x << "," << y << ", connect " << connect;
            }
    }
}

// Seed 0 on a sprite 3 wide: v = mix(y * 3 + x) >> 24 is 0, 104, 209 in
// row 0 and 83, 217, 92 in row 1.
TEST(Dissolve, AtZeroHalfAndAllWithAndWithoutEdge)
{
    const std::vector<TRgbPixel> pixels { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 }, { 10, 11, 12 }, { 13, 14, 15 },
        { 16, 17, 18 } };
    const TRgbPixel e { 0, 250, 0 };
    const TRgb edge { 0, 250, 0 };
    struct TCase {
        int Weight;
        std::optional<TRgb> Edge;
        int EdgeWeight;
        std::vector<TRgbPixel> After;
    };
    // A pixel turns white when v < Weight and takes the edge colour when v lies from Weight up to,
    // but not including, Weight + EdgeWeight. At 256 every v is below the weight, so no edge
    // remains.
    const std::vector<TCase> cases {
        { 0, std::nullopt, 16, pixels },
        { 0, edge, 16, { e, pixels[1], pixels[2], pixels[3], pixels[4], pixels[5] } }, // v = 0 < 16
        { 128, std::nullopt, 16, { W, W, pixels[2], W, pixels[4], W } },
        { 128, edge, 16, { W, W, pixels[2], W, pixels[4], W } }, // no v from 128 to 143
        { 128, edge, 96, { W, W, e, W, e, W } }, // 209 and 217 are below 224
        { 256, edge, 16, { W, W, W, W, W, W } },
    };
    for (const TCase& c : cases) {
        // DissolveImage works in place, so each case needs a fresh sprite.
        TBitmap image;
    Fill(image, 3, 2, pixels);
        DissolveImage(image, c.Weight, 0, c.Edge, c.EdgeWeight);
        EXPECT_EQ(PixelsOf(image), Bgr(c.After)) << "weight " << c.Weight << ", edge width " << c.EdgeWeight;
    }
    // Seed 7: 145, 174, 37 / 143, 152, 43.
    TBitmap seeded;
    // Another seed opens the holes elsewhere. At weight 150 the values 145, 37, 143 and 43 turn
    // white, while 152 just misses and stays.
    Fill(seeded, 3, 2, pixels);
    DissolveImage(seeded, 150, 7, std::nullopt, 16);
    EXPECT_EQ(PixelsOf(seeded), Bgr({ W, pixels[1], W, W, pixels[4], W }));
}

// A spell of steps on a 4 x 3 sprite, tick by tick.
class Run : public testing::Test {
protected:
    void SetUp() override
    {
        // The four coloured pixels fill columns 1 and 2 of rows 0 and 1, with white at both sides
        // and in the row below.
        Fill(sprite_, 4, 3, { W, { 200, 10, 20 }, { 30, 40, 250 }, W, W, { 5, 6, 7 }, { 90, 80, 70 }, W, W, W, W, W });
        sprite_.SetTransparentColor(clWhite);
        sprite_.SetTransparent(true);
        FillPixelArray(rows_, sprite_);
        // Taken before any tick runs, because some steps change sprite_ itself; Cycled builds its
        // expected frames from this copy.
        file_ = PixelsOf(sprite_);
    }

    // What tick after tick shows: the pixels, or nothing for a hidden sprite.
    std::vector<std::vector<TBgrPixel>> Shown(const TSpellDefinition& Spell, int Ticks)
    {
        // The run is given the spell's address, so the spell must outlive it, as the caller's
        // object does here. The sprite is not put back afterwards, so a second call in the same
        // test would start from altered pixels.
        TSpellRun run;
        run.Start(&Spell, sprite_);
        std::vector<std::vector<TBgrPixel>> shown;
        for (int t = 0; t < Ticks; ++t) {
            // A null picture means the sprite is hidden and is recorded as an empty list. The
            // pixels are copied at once, since a later tick may change the bitmap behind the
            // pointer.
            const TBitmap* picture = run.Tick(sprite_, rows_);
            shown.push_back(picture ? PixelsOf(*picture) : std::vector<TBgrPixel> {});
        }
        return shown;
    }

    // The other fields keep their defaults, with which a cycle step runs at every tick.
    static TSpellStep Step(TEffect Effect)
    {
        TSpellStep step;
        step.Effect = Effect;
        return step;
    }

    // The sprite with its colours cycled N times (pixels 1 and 2 of rows 0 and 1).
    std::vector<TBgrPixel> Cycled(int N) const
    {
        std::vector<TBgrPixel> pixels = file_;
        // One cycle moves green into blue, red into green and blue into red: (200, 10, 20) becomes
        // (20, 200, 10). Three cycles restore the original, so Cycled(3) equals Cycled(0).
        for (int i = 0; i < N; ++i)
            for (int at : { 1, 2, 5, 6 }) {
                const TBgrPixel p = pixels[std::size_t(at)];
                pixels[std::size_t(at)] = { p.G, p.R, p.B };
            }
        return pixels;
    }

    TBitmap sprite_;
    PixelArray rows_;
    std::vector<TBgrPixel> file_;
};

TEST_F(Run, FromUntilAndEveryPickTheTicks)
{
    TSpellDefinition spell;
    TSpellStep cycle = Step(TEffect::Cycle);
    cycle.From = 1;
    cycle.Until = 6;
    // The count starts at From, not at tick 0. Tick 7 would come next, and only Until keeps it
    // from running.
    cycle.Every = 2; // ticks 1, 3 and 5
    spell.Steps = { cycle };
    EXPECT_EQ(Shown(spell, 8),
        (std::vector<std::vector<TBgrPixel>> { Cycled(0), Cycled(1), Cycled(1), Cycled(2), Cycled(2), Cycled(3),
            Cycled(3), Cycled(3) }));
}

TEST_F(Run, TicksWithRepeatStartOverFromTheSpriteAsLoaded)
{
    TSpellDefinition spell;
    // Tick 2 begins a new round from the loaded pixels and shows Cycled(1). Without the restart it
    // would show a third cycle, which equals the untouched sprite.
    spell.Ticks = 2;
    spell.Steps = { Step(TEffect::Cycle) };
    EXPECT_EQ(Shown(spell, 5),
        (std::vector<std::vector<TBgrPixel>> { Cycled(1), Cycled(2), Cycled(1), Cycled(2), Cycled(1) }));
}

TEST_F(Run, TicksWithoutRepeatHoldTheLastFrame)
{
    TSpellDefinition spell;
    spell.Ticks = 2;
    spell.Repeat = false;
    TSpellStep tint = Step(TEffect::Tint);
    tint.Colour = { 255, 255, 255 };
    // With Ticks at 2 the last tick to run is tick 1, at weight 64. Later ticks must neither move
    // on to 128 nor cycle again.
    tint.Amount = { { { 0, 0 }, { 4, 256 } } }; // 0, 64, 128, ...
    spell.Steps = { Step(TEffect::Cycle), tint };
    const auto shown = Shown(spell, 5);
    EXPECT_EQ(shown[0], Cycled(1)) << "a weight of 0 changes nothing";
    EXPECT_NE(shown[1], Cycled(2)) << "tick 1 is tinted";
    EXPECT_EQ(shown[2], shown[1]);
    EXPECT_EQ(shown[4], shown[1]);
    // The sprite holds the two cycles but not the tint: cycling changes the sprite itself, while
    // the tint appears only in the picture shown.
    EXPECT_EQ(PixelsOf(sprite_), Cycled(2)) << "no step runs past the last tick";
}

TEST_F(Run, LookStepsShowACopyAfreshAtEveryTick)
{
    TSpellDefinition spell;
    TSpellStep ramp = Step(TEffect::Ramp);
    // The sprite's coloured pixels all have a lightness below 128, (200, 10, 20) for instance 68,
    // so floor(68 * 2 / 256) = 0 turns them black in the picture. The sprite must still equal
    // file_ afterwards.
    ramp.Colours = { { 0, 0, 0 }, { 50, 60, 70 } };
    spell.Steps = { ramp };
    const auto shown = Shown(spell, 3);
    EXPECT_EQ(shown[0], shown[2]) << "a look step does not accumulate";
    EXPECT_EQ(PixelsOf(sprite_), file_) << "the sprite itself is untouched";
}

TEST_F(Run, BlinkHidesTheSpriteOnTheTicksPastOn)
{
    TSpellDefinition spell;
    TSpellStep blink = Step(TEffect::Blink);
    // The sprite shows while tick % 3 is below 1, that is at ticks 0 and 3. A visible frame has 12
    // pixels, so an empty list can only mean hidden.
    blink.Period = 3;
    blink.On = 1;
    spell.Steps = { blink };
    const auto shown = Shown(spell, 6);
    std::vector<bool> visible;
    for (const auto& pixels : shown)
        visible.push_back(!pixels.empty());
    EXPECT_EQ(visible, (std::vector<bool> { true, false, false, true, false, false }));
}

// Every stir reads its right neighbour in its own row.
class TRightNeighbour : public TRandomSource {
public:
    // Fixed answers make the stir predictable. The 2 is within range only for bounds of 3 or more,
    // so a stir that asked for other bounds would need a new script.
    std::uint32_t RandomInt(std::uint32_t N) override { return N == 2 ? 0 : 2; }
};

TEST_F(Run, PerPixelStepsRunInOnePassInTheirOrder)
{
    // Cycle, then stir on blue: in one pass a pixel's stir reads its right
    // neighbour before that one is cycled. Rows 0 and 1 less the row's
    // number; the last row and the edge columns stay.
    TSpellDefinition spell;
    TSpellStep stir = Step(TEffect::Stir);
    stir.Channel = 0;
    spell.Steps = { Step(TEffect::Cycle), stir };
    TRightNeighbour draws;
    TRandomSource* previous = SetRandomSource(&draws);
    const auto shown = Shown(spell, 1);
    // The old source goes back before draws leaves scope; otherwise later tests would draw through
    // a dangling pointer.
    SetRandomSource(previous);
    // The first coloured pixel cycles to (20, 200, 10), then takes blue 250 from its neighbour,
    // which is still uncycled. Had the whole sprite been cycled first, that blue would be 40. In
    // row 1 the neighbour's 70 less 1 gives 69.
    EXPECT_EQ(shown[0],
        Bgr({ W, { 20, 200, 250 }, { 250, 30, 255 }, W, W, { 7, 5, 69 }, { 70, 90, 254 }, W, W, W, W, W }));
}

} // namespace
