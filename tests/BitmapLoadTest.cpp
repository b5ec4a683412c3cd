// Loading BMP files into 24-bit bitmaps: every variant against pixels the
// test knows, and every kind of bad file against the text the user sees.
#include "BitmapErrors.h"
#include "BmpFile.h"
#include "TBitmap.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <functional>

namespace {

// The braces list blue, green, red in that order, so { 255, 0, 0 } is blue, not red.
constexpr TBgrPixel Blue { 255, 0, 0 }, Red { 0, 0, 255 }, Green { 0, 255, 0 }, White { 255, 255, 255 };

// A 6 x 5 "F" in red on blue with a green and a white pixel: no symmetry, so
// flipped rows or columns and swapped channels all show.
constexpr int FWidth = 6, FHeight = 5;
// Rows run top to bottom; each number picks a colour from FColours. The green pixel sits at (5, 1)
// and the white one at (5, 4).
const std::vector<std::vector<int>> FIndices {
    { 1, 1, 1, 1, 0, 0 },
    { 1, 0, 0, 0, 0, 2 },
    { 1, 1, 1, 0, 0, 0 },
    { 1, 0, 0, 0, 0, 0 },
    { 1, 0, 0, 0, 0, 3 },
};
// The order is shared: Bits555 and Bits565 list their values for blue, red, green and white in the
// same places, so a reordering here must be repeated there.
const std::vector<TBgrPixel> FColours { Blue, Red, Green, White };

// Gives the pixels in top-down order whatever order the file stored them in. TwoColours folds
// green and white into blue, since one bit can tell just index 1 from the rest; the 1-bit variant
// packs its data by the same rule.
std::vector<TBgrPixel> ExpectedF(bool TwoColours = false)
{
    std::vector<TBgrPixel> pixels;
    for (const auto& row : FIndices)
        for (int index : row)
            pixels.push_back(FColours[std::size_t(TwoColours ? (index == 1 ? 1 : 0) : index)]);
    return pixels;
}

// Entries stay in blue, green, red order, the order a BMP colour table uses.
std::vector<std::array<std::uint8_t, 3>> Palette(const std::vector<TBgrPixel>& Colours)
{
    std::vector<std::array<std::uint8_t, 3>> palette;
    for (TBgrPixel c : Colours)
        palette.push_back({ c.B, c.G, c.R });
    return palette;
}

// Packs the "F" rows bottom-up at BitCount bits per pixel, each row padded to four bytes.
std::vector<std::uint8_t> PackF(int BitCount, const std::function<std::uint32_t(int)>& Value, bool TopDown = false)
{
    // Rounds the row's bits up to whole 32-bit words, then counts bytes. Six pixels at 1 bit: (6 +
    // 31) / 32 * 4 = 4 bytes; at 8 bits: 79 / 32 * 4 = 8; at 24 bits: 175 / 32 * 4 = 20.
    const std::size_t stride = (std::size_t(FWidth) * BitCount + 31) / 32 * 4;
    std::vector<std::uint8_t> data;
    for (int fileRow = 0; fileRow < FHeight; ++fileRow) {
        // Bottom-up, the first file row is FIndices[4], the foot of the "F"; the callers' TopDown
        // must agree with the flag in the layout, or the picture comes out upside down.
        const auto& row = FIndices[std::size_t(TopDown ? fileRow : FHeight - 1 - fileRow)];
        std::vector<std::uint8_t> bytes(stride, 0);
        for (int x = 0; x < FWidth; ++x) {
            const std::uint32_t v = Value(row[std::size_t(x)]);
            if (BitCount < 8) {
                const int bit = x * BitCount;
                // The leftmost pixel takes the highest bits. At 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0; at 1 bit, x = 5 shifts by 2. The OR relies on the bytes starting at zero
                // and on Value fitting in BitCount bits, or neighbours would be overwritten.
                bytes[std::size_t(bit / 8)] |= std::uint8_t(v << (8 - BitCount - bit % 8));
            } else {
                // Lowest byte first, as BMP stores its numbers. At 24 bits pixel 1 fills bytes 3
                // to 5, and the top byte of the value is dropped.
                for (int b = 0; b < BitCount / 8; ++b)
                    bytes[std::size_t(x * BitCount / 8 + b)] = std::uint8_t(v >> (8 * b));
            }
        }
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    return data;
}

// Run-length codes of the "F", one run per stretch of equal pixels.
std::vector<std::uint8_t> RleF(bool Rle4)
{
    std::vector<std::uint8_t> data;
    for (int fileRow = 0; fileRow < FHeight; ++fileRow) {
        const auto& row = FIndices[std::size_t(FHeight - 1 - fileRow)];
        // The first two rows of the picture show the coding: 1 1 1 1 0 0 becomes the pairs 4 1, 2
        // 0, and 1 0 0 0 0 2 becomes 1 1, 4 0, 1 2.
        for (std::size_t x = 0; x < row.size();) {
            std::size_t end = x;
            // Stopping at the row's end keeps a run from spilling into the next row. The first
            // pass always matches, so a count is at least 1; a count of 0 would be read as an
            // escape code.
            while (end < row.size() && row[end] == row[x])
                ++end;
            const auto index = std::uint8_t(row[x]);
            data.push_back(std::uint8_t(end - x));
            // An RLE4 run alternates between the two halves of its byte, so a single colour needs
            // its index in both: index 3 gives 0x33.
            data.push_back(Rle4 ? std::uint8_t(index << 4 | index) : index);
            x = end;
        }
        // The pair 0 0 ends a line; it follows the last row as well, before the end of the bitmap.
        data.insert(data.end(), { 0, 0 });
    }
    // The pair 0 1 ends the bitmap.
    data.insert(data.end(), { 0, 1 });
    return data;
}

// A case's description as a test name: letters and digits, the rest '_'.
std::string TestName(const char* Description)
{
    std::string name;
    // GoogleTest wants parameter names that are unique and free of spaces and punctuation, so two
    // descriptions that differ just in punctuation would clash. The cast is there because isalnum
    // is undefined for negative char values.
    for (const char* c = Description; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// Make is a function, so a layout is built when its case runs and each call yields a fresh one
// that the caller may alter.
struct TVariant {
    const char* Name;
    std::function<TBmpLayout()> Make;
    // Set where the format cannot hold four colours; it picks the expected pixels in ExpectedF.
    bool TwoColours = false;
};

// The starting point for the "F" cases: uncompressed with the 40-byte header unless told
// otherwise. Palette, masks and data are left for the caller to fill in.
TBmpLayout Layout(int BitCount, std::uint32_t Compression = 0, std::uint32_t HeaderSize = 40)
{
    TBmpLayout layout;
    layout.Width = FWidth;
    layout.Height = FHeight;
    layout.BitCount = BitCount;
    layout.Compression = Compression;
    layout.HeaderSize = HeaderSize;
    return layout;
}

std::uint32_t Bits555(int Index)
{
    // Blue is in the low five bits, green in the next five, red above them; the top bit is unused,
    // so white is 0x7FFF.
    const std::uint32_t values[] = { 0x001F, 0x7C00, 0x03E0, 0x7FFF };
    return values[Index];
}

std::uint32_t Bits565(int Index)
{
    // Green has six bits here, which moves red up by one: 0xF800 where 5-5-5 has 0x7C00.
    const std::uint32_t values[] = { 0x001F, 0xF800, 0x07E0, 0xFFFF };
    return values[Index];
}

// The third entry, index 2, is also the base of many bad files. Putting a variant before it would
// change what those cases damage, so new ones belong after it.
const std::vector<TVariant> Variants {
    { "1-bit palette",
        [] {
            TBmpLayout s = Layout(1);
            s.Palette = Palette({ Blue, Red });
            // Indices 2 and 3 become 0, matching the blue that ExpectedF(true) gives for them.
            s.Data = PackF(1, [](int i) { return std::uint32_t(i == 1); });
            return s;
        },
        true },
    { "4-bit palette",
        [] {
            TBmpLayout s = Layout(4);
            s.Palette = Palette(FColours);
            s.Data = PackF(4, [](int i) { return std::uint32_t(i); });
            return s;
        } },
    { "8-bit palette",
        [] {
            TBmpLayout s = Layout(8);
            s.Palette = Palette(FColours);
            s.Data = PackF(8, [](int i) { return std::uint32_t(i); });
            return s;
        } },
    { "8-bit palette top-down",
        [] {
            TBmpLayout s = Layout(8);
            s.TopDown = true;
            s.Palette = Palette(FColours);
            s.Data = PackF(8, [](int i) { return std::uint32_t(i); }, true);
            return s;
        } },
    { "8-bit OS/2 core header",
        [] {
            TBmpLayout s = Layout(8, 0, 12);
            s.Palette = Palette(FColours);
            s.Data = PackF(8, [](int i) { return std::uint32_t(i); });
            return s;
        } },
    { "16-bit 5-5-5",
        [] {
            TBmpLayout s = Layout(16);
            // No masks are given: an uncompressed 16-bit file means 5-5-5 by itself.
            s.Data = PackF(16, Bits555);
            return s;
        } },
    { "16-bit 5-6-5 bit fields",
        [] {
            TBmpLayout s = Layout(16, 3);
            // Masks go in the order red, green, blue.
            s.Masks = { 0xF800, 0x07E0, 0x001F };
            s.Data = PackF(16, Bits565);
            return s;
        } },
    { "24-bit",
        [] {
            TBmpLayout s = Layout(24);
            s.Data = PackF(24, [](int i) {
                const TBgrPixel c = FColours[std::size_t(i)];
                // Written lowest byte first, this puts blue, green, red in the file.
                return std::uint32_t(c.B | c.G << 8 | c.R << 16);
            });
            return s;
        } },
    { "32-bit with alpha byte ignored",
        [] {
            TBmpLayout s = Layout(32);
            s.Data = PackF(32, [](int i) {
                const TBgrPixel c = FColours[std::size_t(i)];
                // The expected pixels are the plain colours, so a reader that let 0x5A through or
                // blended by it would fail.
                return std::uint32_t(c.B | c.G << 8 | c.R << 16 | 0x5Au << 24);
            });
            return s;
        } },
    { "32-bit bit fields in unusual order",
        [] {
            TBmpLayout s = Layout(32, 3);
            s.Masks = { 0x0000FF00, 0x00FF0000, 0xFF000000 };
            s.Data = PackF(32, [](int i) {
                const TBgrPixel c = FColours[std::size_t(i)];
                // The low byte 0x11 lies outside all three masks and must not reach a channel; a
                // red pixel is stored as 11 FF 00 00. Blue is widened before the shift because 255
                // << 24 does not fit in an int.
                return std::uint32_t(0x11 | c.R << 8 | c.G << 16 | std::uint32_t(c.B) << 24);
            });
            return s;
        } },
    { "32-bit V5 header",
        [] {
            TBmpLayout s = Layout(32, 3, 124);
            s.Masks = { 0x00FF0000, 0x0000FF00, 0x000000FF };
            s.Data = PackF(32, [](int i) {
                const TBgrPixel c = FColours[std::size_t(i)];
                return std::uint32_t(c.B | c.G << 8 | c.R << 16 | 0xFFu << 24);
            });
            return s;
        } },
    { "32-bit alpha bit fields",
        [] {
            TBmpLayout s = Layout(32, 6);
            s.Masks = { 0x00FF0000, 0x0000FF00, 0x000000FF };
            s.AlphaMask = 0xFF000000;
            s.Data = PackF(32, [](int i) {
                const TBgrPixel c = FColours[std::size_t(i)];
                // Half-transparent pixels still have to come out at full colour, neither blended
                // nor darkened.
                return std::uint32_t(c.B | c.G << 8 | c.R << 16 | 0x80u << 24);
            });
            return s;
        } },
    { "16-bit 5-6-5 V4 header",
        [] {
            TBmpLayout s = Layout(16, 3, 108);
            s.Masks = { 0xF800, 0x07E0, 0x001F };
            s.Data = PackF(16, Bits565);
            return s;
        } },
    { "24-bit OS/2 2 header",
        [] {
            TBmpLayout s = Layout(24, 0, 64);
            s.Data = PackF(24, [](int i) {
                const TBgrPixel c = FColours[std::size_t(i)];
                return std::uint32_t(c.B | c.G << 8 | c.R << 16);
            });
            return s;
        } },
    { "RLE8",
        [] {
            TBmpLayout s = Layout(8, 1);
            s.Palette = Palette(FColours);
            s.Data = RleF(false);
            return s;
        } },
    { "RLE4",
        [] {
            TBmpLayout s = Layout(4, 2);
            s.Palette = Palette(FColours);
            s.Data = RleF(true);
            return s;
        } },
};

class BitmapVariants : public testing::TestWithParam<TVariant> {};

TEST_P(BitmapVariants, DecodesToKnownPixels)
{
    TTempDir dir;
    const auto path = dir.Path() / "image.bmp";
    WriteFile(path, BuildBmp(GetParam().Make()));
    TBitmap bitmap;
    bitmap.LoadFromFile(path.string());
    // The size is asserted first, so a wrong one stops the case before its pixels are read.
    ASSERT_EQ(bitmap.Width(), FWidth);
    ASSERT_EQ(bitmap.Height(), FHeight);
    EXPECT_EQ(PixelsOf(bitmap), ExpectedF(GetParam().TwoColours)) << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(AllFormats, BitmapVariants, testing::ValuesIn(Variants),
    [](const testing::TestParamInfo<TVariant>& Info) { return TestName(Info.param.Name); });

TEST(BitmapLoad, PaddedRowsBottomUpAndTopDown)
{
    constexpr int width = 37, height = 3; // 111 bytes a row, padded to 112
    // Each pixel differs from all the others, so a row read one byte off or in the wrong place
    // shows. The values stay in range: red falls from 200 to 164, green reaches 100.
    std::vector<TBgrPixel> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back({ std::uint8_t(x), std::uint8_t(y * 50), std::uint8_t(200 - x) });
    for (bool topDown : { false, true }) {
        TTempDir dir;
        WriteFile(dir.Path() / "padded.bmp", Bmp24(width, height, pixels, topDown));
        TBitmap bitmap;
        bitmap.LoadFromFile((dir.Path() / "padded.bmp").string());
        EXPECT_EQ(bitmap.Stride(), 112u);
        // The same pixel list is expected both ways: the row order in the file must not show in
        // the loaded bitmap.
        EXPECT_EQ(PixelsOf(bitmap), pixels) << (topDown ? "top-down" : "bottom-up");
    }
}

TEST(BitmapLoad, SixteenBitChannelsScaleToFullRange)
{
    TBmpLayout layout = Layout(16);
    layout.Width = 2;
    layout.Height = 1;
    // 5-5-5: red 16, green 1, blue 31; then 0x7FFF, white.
    layout.Data = { 0x3F, 0x40, 0xFF, 0x7F };
    TTempDir dir;
    WriteFile(dir.Path() / "a.bmp", BuildBmp(layout));
    TBitmap bitmap;
    bitmap.LoadFromFile((dir.Path() / "a.bmp").string());
    // The first pixel is 0x403F. Shifting five bits up to eight would give 248, 8 and 128; scaling
    // to the full range makes 31 into 255 and 16 into 132.
    EXPECT_EQ(PixelAt(bitmap, 0, 0), (TBgrPixel { 255, 8, 132 }));
    EXPECT_EQ(PixelAt(bitmap, 1, 0), White);
}

TEST(BitmapLoad, RleAbsoluteRunsAndDeltas)
{
    TBmpLayout layout = Layout(8, 1);
    layout.Width = 5;
    layout.Height = 2;
    // Colour 0 is white here, so skipped pixels differ from memory that was merely zeroed, which
    // would show black.
    layout.Palette = Palette({ White, Red, Green, Blue });
    // Bottom row: an absolute run 1 2 3 (padded to 16 bits) and an end of line;
    // top row: a delta to x = 2 and one red. Skipped pixels take colour 0.
    layout.Data = { 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 0, 1, 1, 0, 1 };
    TTempDir dir;
    WriteFile(dir.Path() / "a.bmp", BuildBmp(layout));
    TBitmap bitmap;
    bitmap.LoadFromFile((dir.Path() / "a.bmp").string());
    // Top row first: two skipped, one red, two left over; then red, green, blue from the absolute
    // run and two left over.
    const std::vector<TBgrPixel> expected { White, White, Red, White, White, Red, Green, Blue, White, White };
    EXPECT_EQ(PixelsOf(bitmap), expected);
}

struct TBadFile {
    const char* Name;
    std::function<std::vector<std::uint8_t>()> Bytes;
};

std::vector<std::uint8_t> Valid8Bit() { return BuildBmp(Variants[2].Make()); }

// Takes the bytes by copy, so calls can be nested to change two fields. Writes lowest byte first;
// Size 2 is for 16-bit fields, where four bytes would run over the next field. Offset + Size must
// lie within Bytes, as nothing checks it.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> Bytes, std::size_t Offset, std::uint32_t Value, int Size = 4)
{
    for (int i = 0; i < Size; ++i)
        Bytes[Offset + std::size_t(i)] = std::uint8_t(Value >> (8 * i));
    return Bytes;
}

// Patch offsets follow the BMP layout: 10 data offset, 14 header size, 18 width, 22 height, 26
// planes, 28 bit count, 30 compression. The palette starts at 14 + 40 = 54, so cutting at 54 + 6
// leaves part of it. Height 0x80000000 is its own case because its negation does not fit in 32
// bits.
const std::vector<TBadFile> BadFiles {
    { "empty", [] { return std::vector<std::uint8_t> {}; } },
    { "four bytes", [] { return std::vector<std::uint8_t> { 'B', 'M', 0, 0 }; } },
    { "text", [] { const std::string t = "just some text, long enough to hold a header\n"; return std::vector<std::uint8_t>(t.begin(), t.end()); } },
    { "PNG named .bmp", [] { return std::vector<std::uint8_t> { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0 }; } },
    { "truncated header", [] { auto b = Valid8Bit(); b.resize(30); return b; } },
    { "truncated palette", [] { auto b = Valid8Bit(); b.resize(54 + 6); return b; } },
    { "truncated pixels", [] { auto b = Valid8Bit(); b.erase(b.end() - 5, b.end()); return b; } },
    { "zero width", [] { return Patched(Valid8Bit(), 18, 0); } },
    { "negative width", [] { return Patched(Valid8Bit(), 18, std::uint32_t(-6)); } },
    { "zero height", [] { return Patched(Valid8Bit(), 22, 0); } },
    { "most negative height", [] { return Patched(Valid8Bit(), 22, 0x80000000u); } },
    { "huge size in a small file", [] { return Patched(Patched(Valid8Bit(), 18, 30000), 22, 30000); } },
    { "large size in a small file", [] { return Patched(Patched(Valid8Bit(), 18, 16000), 22, 16000); } },
    { "width beyond the limit", [] { return Patched(Valid8Bit(), 18, 40000); } },
    { "bit count 0", [] { return Patched(Valid8Bit(), 28, 0, 2); } },
    { "bit count 7", [] { return Patched(Valid8Bit(), 28, 7, 2); } },
    { "two planes", [] { return Patched(Valid8Bit(), 26, 2, 2); } },
    { "unknown header size", [] { return Patched(Valid8Bit(), 14, 41); } },
    { "unknown compression", [] { return Patched(Valid8Bit(), 30, 4); } },
    { "data offset past the end", [] { return Patched(Valid8Bit(), 10, 100000); } },
    { "data offset inside the header", [] { return Patched(Valid8Bit(), 10, 20); } },
    { "palette index out of range", [] {
         // The pixels still use indices 2 and 3, but just entries 0 and 1 remain.
         TBmpLayout s = Variants[2].Make();
         s.Palette.resize(2);
         return BuildBmp(s);
     } },
    { "RLE run leaves the row", [] {
         TBmpLayout s = Layout(8, 1);
         s.Palette = Palette(FColours);
         // A run of 7 in a row of 6 pixels.
         s.Data = { 7, 1, 0, 1 };
         return BuildBmp(s);
     } },
    { "RLE delta leaves the image", [] {
         TBmpLayout s = Layout(8, 1);
         s.Palette = Palette(FColours);
         // The delta moves 0 right and 9 rows on in an image of 5 rows.
         s.Data = { 0, 2, 0, 9, 0, 1 };
         return BuildBmp(s);
     } },
    { "RLE data cut short", [] {
         TBmpLayout s = Layout(8, 1);
         s.Palette = Palette(FColours);
         // One full row and its end of line, then a count of 3 with no colour byte after it.
         s.Data = { 6, 1, 0, 0, 3 };
         return BuildBmp(s);
     } },
    { "RLE huge image from a few bytes", [] {
         TBmpLayout s = Layout(8, 1);
         s.Width = 20000;
         s.Height = 10000;
         s.Palette = Palette(FColours);
         // 200 million pixels, 600 million bytes at 24 bits, claimed by a file whose data is a
         // lone end marker.
         s.Data = { 0, 1 };
         return BuildBmp(s);
     } },
    { "top-down RLE", [] {
         TBmpLayout s = Layout(8, 1);
         // The codes themselves are good; the flag alone makes the file bad, since BMP does not
         // allow compressed rows to run top-down.
         s.TopDown = true;
         s.Palette = Palette(FColours);
         s.Data = RleF(false);
         return BuildBmp(s);
     } },
    { "bit fields with gaps in a mask", [] {
         TBmpLayout s = Layout(16, 3);
         // The red mask has two separate groups of set bits, so it describes no single channel
         // value.
         s.Masks = { 0xF00F, 0x07E0, 0x001F };
         s.Data = PackF(16, Bits565);
         return BuildBmp(s);
     } },
};

class BadBitmaps : public testing::TestWithParam<TBadFile> {};

TEST_P(BadBitmaps, RaiseBitmapImageIsNotValid)
{
    TTempDir dir;
    const auto path = dir.Path() / "bad.bmp";
    WriteFile(path, GetParam().Bytes());
    TBitmap bitmap;
    try {
        bitmap.LoadFromFile(path.string());
        // Reached just when the load did not throw. An exception of another type is not caught
        // here and fails the case too.
        FAIL() << GetParam().Name << " loaded";
    } catch (const EInvalidBitmap& error) {
        // A file that is a PNG by its first bytes says libpng's reason,
        // whatever its name; anything else the one fixed text.
        if (error.Reason().rfind("PNG: ", 0) == 0)
            EXPECT_EQ(error.what(), "PNG image is not valid: " + error.Reason().substr(5));
        else
            EXPECT_STREQ(error.what(), "Bitmap image is not valid");
        EXPECT_FALSE(error.Reason().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BadBitmaps, testing::ValuesIn(BadFiles),
    [](const testing::TestParamInfo<TBadFile>& Info) { return TestName(Info.param.Name); });

TEST(BitmapLoad, NamesThatCannotBeOpened)
{
    TTempDir dir;
    // A file that does not exist and a directory, which exists but holds no bytes to load.
    std::vector<std::string> names { "no-such-file.bmp", dir.Path().string() };
#ifdef _WIN32
    // Windows has no FIFO in the file system; its devices are names such as
    // NUL, which the file reader must refuse as it refuses a FIFO.
    names.push_back("NUL");
    names.push_back("\\\\.\\NUL");
#elif defined(__EMSCRIPTEN__)
    // In node the files are the machine's, but emscripten makes a FIFO as a
    // plain file (node has no mkfifo); a browser has neither.
    names.push_back("/dev/zero");
#else
    const std::string fifo = (dir.Path() / "fifo.bmp").string();
    // Asserted because a FIFO that was not made would be a missing file, and the case would pass
    // without testing it. A plain open of a FIFO for reading waits for a writer, so a reader that
    // does not refuse it hangs here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    names.push_back(fifo);
    // It never ends, so a reader that reads until the end of the file would not return.
    names.push_back("/dev/zero");
#endif
    for (const std::string& name : names) {
        TBitmap bitmap;
        try {
            bitmap.LoadFromFile(name);
            FAIL() << name << " loaded";
        } catch (const ECannotOpenFile& error) {
            EXPECT_EQ(error.what(), "Cannot open file " + name);
        }
    }
}

TEST(BitmapLoad, FailedLoadKeepsThePixels)
{
    TTempDir dir;
    const std::vector<TBgrPixel> pixels { Red, Green, Blue, White };
    WriteFile(dir.Path() / "good.bmp", Bmp24(2, 2, pixels));
    WriteFile(dir.Path() / "bad.bmp", { 'B', 'M', 1, 2, 3 });
    TBitmap bitmap;
    bitmap.LoadFromFile((dir.Path() / "good.bmp").string());
    // The address is kept as well as the pixels: a failed load must leave the old rows where they
    // are, not rebuild equal ones, so pointers a caller holds stay good.
    const std::uint8_t* rowsBefore = bitmap.ScanLine(0);
    // Two failures at different stages: this file opens but is not a bitmap, the next cannot be
    // opened at all.
    EXPECT_THROW(bitmap.LoadFromFile((dir.Path() / "bad.bmp").string()), EInvalidBitmap);
    EXPECT_THROW(bitmap.LoadFromFile((dir.Path() / "missing.bmp").string()), ECannotOpenFile);
    EXPECT_EQ(bitmap.ScanLine(0), rowsBefore);
    EXPECT_EQ(PixelsOf(bitmap), pixels);
}

} // namespace
