// Loading PNG files: every colour type, bit depth and interlacing against a
// reference conversion of the samples, the alpha threshold and the matte,
// and damaged files against the text the user sees.
#include "BitmapErrors.h"
#include "PngFile.h"
#include "TBitmap.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <set>

namespace {

constexpr TBgrPixel White { 255, 255, 255 };
// All three channels differ from white's, so a loader that ignored the matte it was given and
// filled in white would fail the comparisons made with this colour.
constexpr TColor FormColour = RGBToColor(240, 240, 240);

// A sample at Depth bits as an 8-bit value: exact for 1 to 8 bits, rounded
// to the nearest for 16 (v * 255 / 65535).
std::uint8_t To8(std::uint16_t Sample, int Depth)
{
    // Adding 32767, just under half the divisor, turns the truncating division into rounding to
    // the nearest: 128 gives 65407 / 65535 = 0, while 129 gives 65662 / 65535 = 1. The product is
    // at most 65535 * 255, which fits in 32 bits.
    if (Depth == 16)
        return std::uint8_t((std::uint32_t(Sample) * 255 + 32767) / 65535);
    // The largest sample, 1, 3, 15 or 255, divides 255 without remainder, so nothing is rounded: a
    // 2-bit sample of 2 becomes 2 * 255 / 3 = 170.
    return std::uint8_t(Sample * 255 / ((1u << Depth) - 1));
}

// What the loader must make of the layout's samples, worked out from the
// PNG rules on the samples themselves rather than on the file's bytes.
std::vector<TBgrPixel> Reference(const TPngLayout& Layout, TColor Matte)
{
    const TBgrPixel matte { BlueOf(Matte), GreenOf(Matte), RedOf(Matte) };
    const int depth = Layout.BitDepth;
    const auto& s = Layout.Samples;
    // Optional: without a key no grey or RGB pixel is transparent. The key is compared with the
    // samples at their own depth, before To8, because several 16-bit values share one 8-bit value
    // and would otherwise match too.
    const auto& key = Layout.TransparentColour;
    std::vector<TBgrPixel> out;
    for (std::size_t i = 0; i < std::size_t(Layout.Width) * Layout.Height; ++i) {
        std::uint8_t r = 0, g = 0, b = 0, a = 255;
        switch (Layout.Colour) {
        case TPngColour::Palette: {
            // Here the sample is an index and is not scaled by To8. It must lie within the
            // palette, which PalettePicture ensures by making an entry for every value of Depth
            // bits.
            const auto& c = Layout.Palette[s[i]];
            r = c[0], g = c[1], b = c[2];
            // The alpha list may be shorter than the palette; entries past its end are opaque.
            a = s[i] < Layout.PaletteAlpha.size() ? Layout.PaletteAlpha[s[i]] : 255;
            break;
        }
        case TPngColour::Grey:
            r = g = b = To8(s[i], depth);
            a = key && (*key)[0] == s[i] ? 0 : 255;
            break;
        case TPngColour::GreyAlpha:
            r = g = b = To8(s[2 * i], depth);
            a = To8(s[2 * i + 1], depth);
            break;
        case TPngColour::Rgb:
            r = To8(s[3 * i], depth), g = To8(s[3 * i + 1], depth), b = To8(s[3 * i + 2], depth);
            // All three channels must equal the key; a pixel that shares only one or two of them
            // stays opaque.
            a = key && (*key)[0] == s[3 * i] && (*key)[1] == s[3 * i + 1] && (*key)[2] == s[3 * i + 2] ? 0 : 255;
            break;
        case TPngColour::Rgba:
            r = To8(s[4 * i], depth), g = To8(s[4 * i + 1], depth), b = To8(s[4 * i + 2], depth);
            a = To8(s[4 * i + 3], depth);
            break;
        }
        // Alpha only chooses between two colours and nothing is blended: 127 gives the matte, 128
        // the pixel's own colour in full.
        out.push_back(a < 128 ? matte : TBgrPixel { b, g, r });
    }
    return out;
}

// An 11 x 7 picture: wide enough for every pass of the interlacing, odd so
// that rows are padded, and with no symmetry.
constexpr int W = 11, H = 7;

// A sample that differs from pixel to pixel and channel to channel and
// covers the whole range of Depth bits, including both ends.
std::uint16_t Sample(int X, int Y, int Channel, int Depth)
{
    // Unsigned 32-bit arithmetic leaves room for the 16-bit case, where max is 65535 and max + 1
    // is 65536.
    const std::uint32_t max = (1u << Depth) - 1;
    const std::uint32_t spread = std::uint32_t(X * 7 + Y * 13 + Channel * 5 + (X * Y) % 3);
    // Spread is at most 165 in these pictures, so at 8 bits the value 255 comes from this branch
    // alone. Pixel (0, 0), channel 0, takes it. It is tested before the zero branch, so it wins
    // where both conditions hold.
    if ((X + Y + Channel) % 9 == 0)
        return std::uint16_t(max);
    if ((X + 2 * Y + Channel) % 11 == 5)
        return 0;
    // At 16 bits the factor spreads the small numbers over the whole range and fills the low byte
    // as well, so rounding matters. For pixel (1, 0), channel 0, spread is 7: the sample is 7 at 8
    // bits, 7 % 4 = 3 at 2 bits and 7 * 2731 = 19117 at 16 bits.
    return std::uint16_t(Depth == 16 ? (spread * 2731 + Channel * 97) % 65536 : spread % (max + 1));
}

// Channels has to agree with Colour: 1 for grey and palette, 2 for grey with alpha, 3 for RGB, 4
// for RGBA. Samples are appended row by row, pixel by pixel, channel by channel, the order in
// which Reference indexes them.
TPngLayout Picture(TPngColour Colour, int Depth, int Channels)
{
    TPngLayout layout;
    layout.Width = W;
    layout.Height = H;
    layout.Colour = Colour;
    layout.BitDepth = Depth;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < Channels; ++c)
                layout.Samples.push_back(Sample(x, y, c, Depth));
    return layout;
}

TPngLayout PalettePicture(int Depth, bool WithAlpha)
{
    TPngLayout layout = Picture(TPngColour::Palette, Depth, 1);
    const int entries = 1 << Depth;
    // The conversions wrap modulo 256. As 37 is odd, the red values of up to 256 entries all
    // differ, so a wrongly decoded index shows up as a wrong colour.
    for (int i = 0; i < entries; ++i)
        layout.Palette.push_back({ std::uint8_t(i * 37), std::uint8_t(255 - i * 11), std::uint8_t(i * 5 + 40) });
    // The first four entries get alphas on both sides of the threshold: 0 and 1 turn into the
    // matte, 2 and 3 keep their colour. With 4 or 8 bits the later entries have no alpha value,
    // which covers the short list too.
    if (WithAlpha)
        for (int i = 0; i < std::min(entries, 4); ++i)
            layout.PaletteAlpha.push_back(std::uint8_t(std::array { 0, 127, 128, 255 }[std::size_t(i)]));
    return layout;
}

// Only the flag changes and the samples stay in picture order. Reference does not look at the
// flag, so an interlaced file is expected to give the same pixels as a plain one.
TPngLayout Interlaced(TPngLayout Layout)
{
    Layout.Interlaced = true;
    return Layout;
}

TPngLayout WithKey(TPngLayout Layout, std::array<std::uint16_t, 3> Key)
{
    Layout.TransparentColour = Key;
    return Layout;
}

// Make builds the layout when the test runs, so the table itself holds only names and functions.
// Name goes into the failure message and, through TestName, into the test's name.
struct TPngVariant {
    const char* Name;
    std::function<TPngLayout()> Make;
};

const std::vector<TPngVariant> PngVariants {
    { "palette 1 bit", [] { return PalettePicture(1, false); } },
    { "palette 2 bits", [] { return PalettePicture(2, false); } },
    { "palette 4 bits with tRNS", [] { return PalettePicture(4, true); } },
    { "palette 8 bits with tRNS", [] { return PalettePicture(8, true); } },
    { "grey 1 bit", [] { return Picture(TPngColour::Grey, 1, 1); } },
    { "grey 2 bits", [] { return Picture(TPngColour::Grey, 2, 1); } },
    { "grey 4 bits", [] { return Picture(TPngColour::Grey, 4, 1); } },
    { "grey 8 bits", [] { return Picture(TPngColour::Grey, 8, 1); } },
    { "grey 16 bits", [] { return Picture(TPngColour::Grey, 16, 1); } },
    { "grey 8 bits with tRNS", [] { return WithKey(Picture(TPngColour::Grey, 8, 1), { 20, 0, 0 }); } },
    { "grey and alpha 8 bits", [] { return Picture(TPngColour::GreyAlpha, 8, 2); } },
    { "grey and alpha 16 bits", [] { return Picture(TPngColour::GreyAlpha, 16, 2); } },
    { "RGB 8 bits", [] { return Picture(TPngColour::Rgb, 8, 3); } },
    { "RGB 16 bits", [] { return Picture(TPngColour::Rgb, 16, 3); } },
    { "RGB 8 bits with tRNS", [] { return WithKey(Picture(TPngColour::Rgb, 8, 3), { 20, 25, 30 }); } },
    { "RGBA 8 bits", [] { return Picture(TPngColour::Rgba, 8, 4); } },
    { "RGBA 16 bits", [] { return Picture(TPngColour::Rgba, 16, 4); } },
    { "interlaced palette 2 bits with tRNS", [] { return Interlaced(PalettePicture(2, true)); } },
    { "interlaced grey 16 bits", [] { return Interlaced(Picture(TPngColour::Grey, 16, 1)); } },
    { "interlaced RGB 8 bits", [] { return Interlaced(Picture(TPngColour::Rgb, 8, 3)); } },
    { "interlaced RGBA 16 bits", [] { return Interlaced(Picture(TPngColour::Rgba, 16, 4)); } },
};

std::string TestName(const char* Description)
{
    std::string name;
    // GoogleTest accepts only letters, digits and underscores here, and the names within a suite
    // must differ; two descriptions that differ only in punctuation would collide. The cast is
    // needed because isalnum is undefined for negative char values.
    for (const char* c = Description; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

class PngVariantsLoad : public testing::TestWithParam<TPngVariant> {};

TEST_P(PngVariantsLoad, AsTheReferenceConvertsTheSamples)
{
    const TPngLayout layout = GetParam().Make();
    TTempDir dir;
    WriteFile(dir.Path() / "image.png", BuildPng(layout));
    // The same file is loaded with two mattes, so a transparent pixel must change with the matte
    // and an opaque one must not.
    for (TColor matte : { clWhite, FormColour }) {
        TBitmap bitmap;
        bitmap.SetMatte(matte);
        bitmap.LoadFromFile((dir.Path() / "image.png").string());
        ASSERT_EQ(bitmap.Width(), W);
        ASSERT_EQ(bitmap.Height(), H);
        // 11 pixels of 3 bytes are 33, padded to the next multiple of 4.
        EXPECT_EQ(bitmap.Stride(), 36u);
        EXPECT_EQ(PixelsOf(bitmap), Reference(layout, matte)) << GetParam().Name << ", matte " << std::hex << matte;
    }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, PngVariantsLoad, testing::ValuesIn(PngVariants),
    [](const testing::TestParamInfo<TPngVariant>& Info) { return TestName(Info.param.Name); });

TEST(PngLoad, PicturesCoverTheCasesThatMatter)
{
    // The reference is only as good as the samples: both ends of every
    // range, and alpha on both sides of the threshold, must occur.
    const TPngLayout rgba = Picture(TPngColour::Rgba, 8, 4);
    std::set<std::uint16_t> values(rgba.Samples.begin(), rgba.Samples.end());
    EXPECT_TRUE(values.count(0) && values.count(255));
    int transparent = 0;
    // Alpha is the fourth sample of each pixel, hence the start at 3 and the step of 4.
    for (std::size_t i = 3; i < rgba.Samples.size(); i += 4)
        transparent += rgba.Samples[i] < 128;
    EXPECT_GT(transparent, 5);
    EXPECT_LT(transparent, W * H - 5);
}

TEST(PngLoad, AlphaBelowHalfIsBackgroundAndOpaqueWhiteStaysWhite)
{
    // Three different channel values, so that swapped red and blue would be noticed.
    const TBgrPixel colour { 30, 20, 10 };
    const std::vector<TBgrPixel> pixels { colour, colour, colour, colour, White };
    TTempDir dir;
    WriteFile(dir.Path() / "a.png", PngRgba(5, 1, pixels, { 0, 127, 128, 255, 255 }));
    TBitmap sprite;
    sprite.LoadFromFile((dir.Path() / "a.png").string());
    EXPECT_EQ(PixelsOf(sprite), (std::vector<TBgrPixel> { White, White, colour, colour, White }));

    TBitmap tile;
    // The matte is set before loading. The last pixel is opaque white and must not turn into the
    // form's colour: transparency depends on alpha, not on the pixel being white.
    tile.SetMatte(FormColour);
    tile.LoadFromFile((dir.Path() / "a.png").string());
    const TBgrPixel form { 240, 240, 240 };
    EXPECT_EQ(PixelsOf(tile), (std::vector<TBgrPixel> { form, form, colour, colour, White }));
}

TEST(PngLoad, SixteenBitsRoundToTheNearestEightBitValue)
{
    // Dropping the low byte would give 0, 0, 255, 127 and 128.
    TPngLayout layout;
    layout.Width = 5;
    layout.Height = 1;
    layout.Colour = TPngColour::GreyAlpha;
    layout.BitDepth = 16;
    // Pairs of grey and alpha. 0xFF00 gives (65280 * 255 + 32767) / 65535 = 254, and 0x7FFF gives
    // 127.
    layout.Samples = { 0x0080, 0xFFFF, 0x0081, 0xFFFF, 0xFF00, 0xFFFF, 0x7FFF, 0xFFFF, 0x8000, 0x7FFF };
    TTempDir dir;
    WriteFile(dir.Path() / "a.png", BuildPng(layout));
    TBitmap bitmap;
    bitmap.LoadFromFile((dir.Path() / "a.png").string());
    // The last pixel's alpha 0x7FFF rounds to 127: transparent.
    EXPECT_EQ(PixelsOf(bitmap),
        (std::vector<TBgrPixel> { { 0, 0, 0 }, { 1, 1, 1 }, { 254, 254, 254 }, { 127, 127, 127 }, White }));
}

TEST(PngLoad, FormatComesFromTheBytesNotTheName)
{
    const std::vector<TBgrPixel> pixels { { 1, 2, 3 }, { 4, 5, 6 } };
    TTempDir dir;
    // Each name says something other than the content, or nothing at all, so a loader going by the
    // extension would choose the wrong decoder.
    WriteFile(dir.Path() / "png-named.bmp", PngRgba(2, 1, pixels));
    WriteFile(dir.Path() / "bmp-named.png", Bmp24(2, 1, pixels));
    WriteFile(dir.Path() / "no-extension", PngRgba(2, 1, pixels));
    for (const char* name : { "png-named.bmp", "bmp-named.png", "no-extension" }) {
        TBitmap bitmap;
        bitmap.LoadFromFile((dir.Path() / name).string());
        EXPECT_EQ(PixelsOf(bitmap), pixels) << name;
    }
}

// Bad PNG files: each must be refused whole.

std::vector<std::uint8_t> GoodPng() { return BuildPng(Interlaced(Picture(TPngColour::Rgb, 8, 3))); }

std::uint32_t Read32(const std::vector<std::uint8_t>& Bytes, std::size_t At)
{
    // PNG stores its numbers with the high byte first. Each byte is widened before the shift,
    // since a byte of 0x80 or more shifted by 24 as an int would reach the sign bit. Four bytes
    // must exist from At on; nothing checks this.
    return std::uint32_t(Bytes[At]) << 24 | std::uint32_t(Bytes[At + 1]) << 16 | std::uint32_t(Bytes[At + 2]) << 8
        | Bytes[At + 3];
}

void Write32(std::vector<std::uint8_t>& Bytes, std::size_t At, std::uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
        Bytes[At + std::size_t(i)] = std::uint8_t(Value >> (24 - 8 * i));
}

// Gives the chunk that starts at At a correct CRC again after a change.
void FixCrc(std::vector<std::uint8_t>& Png, std::size_t At)
{
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. The CRC covers type
    // and data but not the length, hence At + 4 and length + 4. For IHDR, with 13 bytes of data,
    // it covers 17 bytes and is written at At + 21. The length field must still be right when this
    // is called.
    const std::uint32_t length = Read32(Png, At);
    const std::uint32_t crc = std::uint32_t(::crc32(0, Png.data() + At + 4, length + 4));
    Write32(Png, At + 8 + length, crc);
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> Png, std::size_t Size)
{
    // Size is the number of bytes kept from the start. A larger one would append zeros instead of
    // cutting.
    Png.resize(Size);
    return Png;
}

std::vector<std::uint8_t> FlipByteIn(const char* Chunk, std::size_t Offset, bool KeepCrcRight)
{
    std::vector<std::uint8_t> png = GoodPng();
    const std::size_t at = FindPngChunk(png, Chunk);
    // Offset counts from the start of the chunk's data, after the 8 bytes of length and type. XOR
    // with a value other than zero changes the byte whatever it was.
    png[at + 8 + Offset] ^= 0x5A;
    // With the CRC made right again, the damage passes the checksum and has to be found when the
    // data is decompressed; otherwise the checksum is what fails.
    if (KeepCrcRight)
        FixCrc(png, at);
    return png;
}

// The header with another width and height, and a correct CRC.
std::vector<std::uint8_t> WithSize(std::uint32_t Width, std::uint32_t Height)
{
    std::vector<std::uint8_t> png = GoodPng();
    const std::size_t at = FindPngChunk(png, "IHDR");
    // Width and height are the first two numbers of the header's data. The pixel data stays that
    // of the 11 x 7 picture, and the CRC is corrected so that the file is refused for its size and
    // not for its checksum.
    Write32(png, at + 8, Width);
    Write32(png, at + 12, Height);
    FixCrc(png, at);
    return png;
}

// A tEXt chunk after IDAT with a wrong CRC: even a damaged optional chunk
// makes the file damaged.
std::vector<std::uint8_t> BadTextChunkAfterThePixels()
{
    std::vector<std::uint8_t> png = GoodPng();
    const std::size_t end = FindPngChunk(png, "IEND");
    // The length 6 counts the keyword "Com", its closing zero and "hi"; the last four bytes stand
    // in the CRC's place.
    const std::vector<std::uint8_t> text { 0, 0, 0, 6, 't', 'E', 'X', 't', 'C', 'o', 'm', 0, 'h', 'i', 1, 2, 3, 4 };
    png.insert(png.begin() + long(end), text.begin(), text.end());
    return png;
}

struct TBadPng {
    const char* Name;
    std::function<std::vector<std::uint8_t>()> Bytes;
};

// The cuts follow the file's structure: the signature takes 8 bytes, a cut at 20 falls inside the
// header's data, and the end chunk is 12 bytes long because it has no data. The name "zero bytes"
// also selects the expected text in the test below, so it has to change in both places.
const std::vector<TBadPng> BadPngs {
    { "zero bytes", [] { return std::vector<std::uint8_t> {}; } },
    { "signature only", [] { return Cut(GoodPng(), 8); } },
    { "cut in the header chunk", [] { return Cut(GoodPng(), 20); } },
    { "cut in the pixel data", [] { return Cut(GoodPng(), FindPngChunk(GoodPng(), "IDAT") + 30); } },
    { "cut before the end chunk", [] { return Cut(GoodPng(), GoodPng().size() - 12); } },
    { "cut in the end chunk", [] { return Cut(GoodPng(), GoodPng().size() - 2); } },
    { "bad CRC of the header", [] { return FlipByteIn("IHDR", 10, false); } },
    { "bad CRC of the pixel data", [] {
         auto b = GoodPng();
         const std::size_t at = FindPngChunk(b, "IDAT");
         // The CRC's first byte follows the data directly; the compressed bytes themselves stay
         // intact.
         b[at + 8 + Read32(b, at)] ^= 1;
         return b;
     } },
    { "bad CRC of the end chunk", [] { auto b = GoodPng(); b.back() ^= 1; return b; } },
    { "bad CRC of a text chunk", BadTextChunkAfterThePixels },
    { "damaged compressed data", [] { return FlipByteIn("IDAT", 20, true); } },
    { "height larger than the data", [] { return WithSize(W, H + 3); } },
    { "width larger than the data", [] { return WithSize(W + 5, H); } },
    { "zero width", [] { return WithSize(0, H); } },
    { "zero height", [] { return WithSize(W, 0); } },
    { "width beyond the limit", [] { return WithSize(40000, H); } },
    { "more pixels than the budget", [] { return WithSize(30000, 30000); } },
};

class BadPngFiles : public testing::TestWithParam<TBadPng> {};

TEST_P(BadPngFiles, RaiseLibpngsReasonAndKeepThePixels)
{
    TTempDir dir;
    const std::vector<TBgrPixel> before { { 1, 2, 3 }, { 4, 5, 6 } };
    WriteFile(dir.Path() / "good.bmp", Bmp24(2, 1, before));
    WriteFile(dir.Path() / "bad.png", GetParam().Bytes());
    TBitmap bitmap;
    // A good picture goes in first, so that the last check can tell whether the failed load
    // touched the pixels.
    bitmap.LoadFromFile((dir.Path() / "good.bmp").string());
    try {
        bitmap.LoadFromFile((dir.Path() / "bad.png").string());
        // FAIL returns from the test, so the comparison of the pixels is not reached when a bad
        // file loads.
        FAIL() << GetParam().Name << " loaded";
    } catch (const EInvalidBitmap& error) {
        // No bytes at all are no PNG: the fixed text, as for any file that is no image.
        if (std::string(GetParam().Name) == "zero bytes") {
            EXPECT_STREQ(error.what(), "Bitmap image is not valid");
        } else {
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix. It is an ASSERT because substr(5) below would throw on a reason shorter than
            // five characters.
            ASSERT_EQ(error.Reason().rfind("PNG: ", 0), 0u) << error.Reason();
            // A reason "PNG: x" must reach the user as "PNG image is not valid: x"; the size check
            // after it makes sure that some text follows the prefix.
            EXPECT_EQ(error.what(), "PNG image is not valid: " + error.Reason().substr(5));
            EXPECT_GT(error.Reason().size(), 5u);
        }
    }
    EXPECT_EQ(PixelsOf(bitmap), before);
}

INSTANTIATE_TEST_SUITE_P(Table, BadPngFiles, testing::ValuesIn(BadPngs),
    [](const testing::TestParamInfo<TBadPng>& Info) { return TestName(Info.param.Name); });

} // namespace
