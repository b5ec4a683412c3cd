// Animated characters as an artist's editor writes them, each kind from
// hand-made files: what frames come out, for how long each shows, the tags,
// and the one clear message for a damaged file.
#include "AsepriteFile.h"
#include "BitmapErrors.h"
#include "BmpFile.h"
#include "CharacterErrors.h"
#include "CharacterFile.h"
#include "GifFile.h"
#include "HostileFiles.h"
#include "PngFile.h"
#include "ReadInterruption.h"
#include "TCharacter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr TBgrPixel White { 255, 255, 255 };
constexpr TBgrPixel Red { 0, 0, 255 };
constexpr TBgrPixel Green { 0, 255, 0 };
constexpr TBgrPixel Blue { 255, 0, 0 };
constexpr TBgrPixel Black { 0, 0, 0 };

TBgrPixel At(const TDecodedImage& Frame, int X, int Y)
{
    const std::uint8_t* p = Frame.Pixels.data() + std::size_t(Y) * Frame.Stride + 3 * std::size_t(X);
    return { p[0], p[1], p[2] };
}

// A frame's pixels as one letter each: W white, R red, G green, B blue, K
// black, ? other.
std::string Picture(const TDecodedImage& Frame)
{
    std::string out;
    for (int y = 0; y < Frame.Height; ++y) {
        for (int x = 0; x < Frame.Width; ++x) {
            const TBgrPixel p = At(Frame, x, y);
            out += p == White ? 'W' : p == Red ? 'R' : p == Green ? 'G' : p == Blue ? 'B' : p == Black ? 'K' : '?';
        }
        out += y + 1 < Frame.Height ? "|" : "";
    }
    return out;
}

TCharacter Decode(const std::vector<std::uint8_t>& Bytes, const std::vector<std::uint8_t>* Data = nullptr,
    TCharacterOptions Options = {})
{
    return DecodeCharacter(Bytes, Data, Options);
}

std::string DamageOf(const std::vector<std::uint8_t>& Bytes, const std::vector<std::uint8_t>* Data = nullptr,
    TCharacterOptions Options = {})
{
    try {
        Decode(Bytes, Data, Options);
    } catch (const EDamagedCharacter& damage) {
        return damage.what();
    }
    return "(read)";
}

// ---- GIF ----

const std::vector<std::array<std::uint8_t, 3>> GifPalette { { 255, 255, 255 }, { 255, 0, 0 }, { 0, 255, 0 },
    { 0, 0, 255 } };

TGifFrame GifFrame(int Left, int Top, int Width, int Height, std::uint8_t Index, int Disposal, int Delay = 10)
{
    TGifFrame frame;
    frame.Left = Left;
    frame.Top = Top;
    frame.Width = Width;
    frame.Height = Height;
    frame.Palette = GifPalette;
    frame.Indices.assign(std::size_t(Width * Height), Index);
    frame.Disposal = Disposal;
    frame.DelayHundredths = Delay;
    return frame;
}

struct TDisposalCase {
    const char* Name;
    int Disposal;
    const char* Third; // the third frame, after frame 2 was disposed of
};

class GifDisposal : public ::testing::TestWithParam<TDisposalCase> {};

// A red screen-wide first frame; a green 1 x 1 frame at (1, 0) with the
// disposal under test; a blue 1 x 1 at (0, 1). What the third shows tells
// how the second was disposed of.
TEST_P(GifDisposal, TheNextFrameStartsFromWhatTheMethodLeaves)
{
    const TDisposalCase& c = GetParam();
    TGifFrame first = GifFrame(0, 0, 2, 2, 1, 1);
    first.Indices = { 1, 0, 1, 1 }; // red but (1, 0), which is white: background
    const std::vector<std::uint8_t> gif = BuildGif(2, 2,
        { first, GifFrame(1, 0, 1, 1, 2, c.Disposal), GifFrame(0, 1, 1, 1, 3, 1) });
    const TCharacter character = Decode(gif);
    ASSERT_EQ(character.Frames.size(), 3u);
    EXPECT_EQ(Picture(character.Frames[0]), "RW|RR");
    EXPECT_EQ(Picture(character.Frames[1]), "RG|RR");
    EXPECT_EQ(Picture(character.Frames[2]), c.Third) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(EachMethod, GifDisposal,
    ::testing::Values(TDisposalCase { "none", 1, "RG|BR" }, TDisposalCase { "unspecified", 0, "RG|BR" },
        TDisposalCase { "background", 2, "RW|BR" }, TDisposalCase { "previous", 3, "RW|BR" }),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(GifCharacter, PreviousDisposalGoesBackPastAnEarlierFramesChanges)
{
    // Frame 2 paints (0, 0) green and is kept; frame 3 paints it blue and
    // asks to be undone; frame 4 sees frame 2's green again.
    const std::vector<std::uint8_t> gif = BuildGif(2, 1,
        { GifFrame(0, 0, 2, 1, 1, 1), GifFrame(0, 0, 1, 1, 2, 1), GifFrame(0, 0, 1, 1, 3, 3),
            GifFrame(1, 0, 1, 1, 3, 1) });
    const TCharacter character = Decode(gif);
    ASSERT_EQ(character.Frames.size(), 4u);
    EXPECT_EQ(Picture(character.Frames[2]), "BR");
    EXPECT_EQ(Picture(character.Frames[3]), "GB");
}

TEST(GifCharacter, TransparentPixelsShowWhatLiesUnderThemAndTheScreenStartsAsBackground)
{
    TGifFrame first = GifFrame(0, 0, 3, 1, 1, 1);
    first.Indices = { 1, 2, 3 };
    first.Transparent = 2; // the green index shows the screen's first state
    TGifFrame second = GifFrame(0, 0, 3, 1, 3, 1);
    second.Indices = { 3, 3, 2 };
    second.Transparent = 3; // blue is now the see-through one: frame 1 shows through
    const TCharacter character = Decode(BuildGif(3, 1, { first, second }));
    EXPECT_EQ(Picture(character.Frames[0]), "RWB");
    EXPECT_EQ(Picture(character.Frames[1]), "RWG");
}

TEST(GifCharacter, DelaysOfNoneAndOneHundredthShowForATenthAsBrowsersDo)
{
    const std::vector<std::uint8_t> gif = BuildGif(1, 1,
        { GifFrame(0, 0, 1, 1, 1, 1, 0), GifFrame(0, 0, 1, 1, 2, 1, 1), GifFrame(0, 0, 1, 1, 3, 1, 7),
            GifFrame(0, 0, 1, 1, 1, 1, 2) });
    EXPECT_EQ(Decode(gif).DurationsMs, (std::vector<int> { 100, 100, 70, 20 }));
}

TEST(GifCharacter, InterlacedFramesComeOutInTheirRowsOrder)
{
    TGifFrame frame = GifFrame(0, 0, 1, 9, 0, 1);
    for (int y = 0; y < 9; ++y)
        frame.Indices[std::size_t(y)] = std::uint8_t(1 + y % 3);
    frame.Interlaced = true;
    EXPECT_EQ(Picture(Decode(BuildGif(1, 9, { frame })).Frames[0]), "R|G|B|R|G|B|R|G|B");
}

TEST(GifCharacter, DamagedOrOversizedFilesGiveOneReason)
{
    const std::vector<std::uint8_t> gif = BuildGif(4, 4, { GifFrame(0, 0, 4, 4, 1, 1) });
    // Cut inside the only frame: nothing of it can be shown.
    std::vector<std::uint8_t> cut(gif.begin(), gif.end() - 4);
    EXPECT_EQ(DamageOf(cut), "not a whole GIF (no frame of it can be read)");
    EXPECT_EQ(DamageOf({ gif.begin(), gif.begin() + 13 }), "not a whole GIF (no frame of it can be read)");
    std::vector<TGifFrame> many(MaxCharacterFrames + 1, GifFrame(0, 0, 1, 1, 1, 1));
    EXPECT_EQ(DamageOf(BuildGif(1, 1, many)), "more than 256 frames");
    std::vector<TGifFrame> big(40, GifFrame(0, 0, 100, 100, 1, 1));
    try {
        DecodeCharacter(BuildGif(100, 100, big), nullptr, {}, clWhite, 100 * 100 * 32);
        ADD_FAILURE() << "read 40 frames of 100 x 100 within 32 frames' pixels";
    } catch (const EDamagedCharacter& damage) {
        EXPECT_STREQ(damage.what(), "40 frames of 100 x 100 pixels are more than an image may hold");
    }
}

// Browsers show what they can of a GIF: so does the reader, with a note.
TEST(GifCharacter, FilesBrowsersShowAreReadWithTheFramesThatAreWhole)
{
    const std::vector<std::uint8_t> gif
        = BuildGif(2, 1, { GifFrame(0, 0, 2, 1, 1, 1), GifFrame(1, 0, 1, 1, 2, 1), GifFrame(0, 0, 1, 1, 3, 1) });
    ASSERT_EQ(gif.back(), 0x3B); // the trailer
    const struct {
        const char* Name;
        std::vector<std::uint8_t> File;
        std::size_t Frames;
        bool Noted;
    } cases[] = {
        { "without its trailer", { gif.begin(), gif.end() - 1 }, 3, true },
        { "with bytes after its trailer", [&] {
             auto more = gif;
             more.insert(more.end(), { 'j', 'u', 'n', 'k', 0, 1, 2 });
             return more;
         }(), 3, false },
        { "cut in its last frame", { gif.begin(), gif.end() - 4 }, 2, true },
        { "with a block of no known kind before its last frame", [&] {
             // The last frame's control block starts 0x21 0xF9; a byte of no
             // known kind goes in front of it.
             auto odd = gif;
             for (std::size_t i = odd.size() - 1; i > 0; --i)
                 if (odd[i - 1] == 0x21 && odd[i] == 0xF9) {
                     odd.insert(odd.begin() + std::ptrdiff_t(i - 1), 0x99);
                     break;
                 }
             return odd;
         }(), 2, true },
    };
    for (const auto& c : cases) {
        const TCharacter character = Decode(c.File);
        ASSERT_EQ(character.Frames.size(), c.Frames) << c.Name;
        EXPECT_EQ(Picture(character.Frames[1]), "RG") << c.Name;
        EXPECT_EQ(character.Notes.size(), c.Noted ? 1u : 0u) << c.Name;
    }
    // A frame reaching past the screen is cut to it.
    const TCharacter past = Decode(BuildGif(2, 2, { GifFrame(0, 0, 2, 2, 1, 1), GifFrame(1, 1, 3, 3, 3, 1) }));
    ASSERT_EQ(past.Frames.size(), 2u);
    EXPECT_EQ(Picture(past.Frames[1]), "RR|RB");
}

// The picture reaches as far as its frames do: a screen that claims more
// is read at its frames' reach, with a note.
TEST(GifCharacter, AScreenLargerThanItsFramesIsReadAtTheirReach)
{
    const TCharacter character = Decode(BuildGif(5000, 4000, { GifFrame(1, 0, 2, 1, 1, 1), GifFrame(0, 1, 1, 1, 2, 1) }));
    EXPECT_EQ(character.Width, 3);
    EXPECT_EQ(character.Height, 2);
    EXPECT_EQ(Picture(character.Frames[1]), "WRR|GWW");
    ASSERT_EQ(character.Notes.size(), 1u);
    EXPECT_EQ(character.Notes[0], "its picture of 5000 x 4000 pixels reaches past its frames; it is read as 3 x 2");
}

// As browsers show it, a screen within a few times what its frames reach,
// or a small one, is read whole.
TEST(GifCharacter, ASmallScreenOrOneNearItsFramesReachIsReadWhole)
{
    const TCharacter small = Decode(BuildGif(4, 4, { GifFrame(0, 0, 2, 2, 1, 1), GifFrame(1, 1, 2, 2, 3, 1) }));
    EXPECT_EQ(small.Width, 4);
    EXPECT_EQ(small.Height, 4);
    EXPECT_EQ(Picture(small.Frames[1]), "RRWW|RBBW|WBBW|WWWW");
    EXPECT_TRUE(small.Notes.empty());
    // 400 x 400 reached, a screen of 700 x 700: within four times.
    const TCharacter near = Decode(BuildGif(700, 700, { GifFrame(0, 0, 400, 400, 2, 1) }));
    EXPECT_EQ(near.Width, 700);
    EXPECT_EQ(near.Height, 700);
    EXPECT_TRUE(near.Notes.empty());
    // Past four times, it is read at the frames' reach, with a note.
    const TCharacter far = Decode(BuildGif(900, 900, { GifFrame(0, 0, 400, 400, 2, 1) }));
    EXPECT_EQ(far.Width, 400);
    EXPECT_EQ(far.Notes.size(), 1u);
}

// The GIF with every palette taken out, as giflib writes none.
std::vector<std::uint8_t> WithoutPalettes(std::vector<std::uint8_t> Gif)
{
    const auto tableBytes = [](std::uint8_t Flags) { return std::size_t(3) << ((Flags & 7) + 1); };
    std::size_t at = 13;
    if (Gif[10] & 0x80) {
        Gif.erase(Gif.begin() + 13, Gif.begin() + std::ptrdiff_t(13 + tableBytes(Gif[10])));
        Gif[10] &= 0x7F;
    }
    const auto skipBlocks = [&] {
        while (Gif[at] != 0)
            at += Gif[at] + 1u;
        ++at;
    };
    while (Gif[at] != 0x3B) {
        if (Gif[at] == 0x21) {
            at += 2;
            skipBlocks();
            continue;
        }
        std::uint8_t& flags = Gif[at + 9];
        if (flags & 0x80) {
            Gif.erase(Gif.begin() + std::ptrdiff_t(at + 10), Gif.begin() + std::ptrdiff_t(at + 10 + tableBytes(flags)));
            flags &= 0x78;
        }
        at += 11; // the descriptor and the code size
        skipBlocks();
    }
    return Gif;
}

// What browsers show of a GIF no strict reader takes: a colour past the
// palette's end and a frame with no palette at all show opaque black, and a
// frame of no pixels shows the picture as it stands, for its time.
TEST(GifCharacter, ColoursPastThePaletteShowBlackAndAFrameOfNoPixelsIsAFrame)
{
    TGifFrame short_ = GifFrame(0, 0, 2, 1, 0, 1);
    short_.Palette = { { 255, 0, 0 }, { 0, 255, 0 } };
    short_.Indices = { 1, 3 };
    EXPECT_EQ(Picture(Decode(BuildGif(2, 1, { short_ })).Frames[0]), "GK");
    EXPECT_EQ(Picture(Decode(WithoutPalettes(BuildGif(2, 1, { GifFrame(0, 0, 2, 1, 1, 1) }))).Frames[0]), "KK");

    // giflib writes no data blocks for a frame of no pixels: one is put in
    // by hand, before the second frame's control block, with half a
    // second's delay and an empty run of data.
    std::vector<std::uint8_t> gif = BuildGif(2, 1, { GifFrame(0, 0, 2, 1, 1, 1), GifFrame(1, 0, 1, 1, 3, 1) });
    const std::uint8_t control[] = { 0x21, 0xF9 };
    const auto second = std::search(gif.begin() + 14, gif.end(), std::begin(control), std::end(control));
    gif.insert(second, { 0x21, 0xF9, 4, 4, 50, 0, 0, 0, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0 });
    const TCharacter empty = Decode(gif);
    ASSERT_EQ(empty.Frames.size(), 3u);
    EXPECT_EQ(Picture(empty.Frames[1]), "RR");
    EXPECT_EQ(empty.DurationsMs[1], 500);
    EXPECT_EQ(Picture(empty.Frames[2]), "RB");
}

// Every pixel a frame decodes counts against the pixel limit, shown or
// not: a frame far larger than a small screen is refused, not decoded.
TEST(GifCharacter, AFrameFarLargerThanItsScreenCountsEveryPixelItDecodes)
{
    const std::vector<std::uint8_t> gif = BuildGif(1, 1, { GifFrame(0, 0, 1024, 1024, 1, 1) });
    try {
        DecodeCharacter(gif, nullptr, {}, clWhite, 1 << 19);
        ADD_FAILURE() << "decoded a million pixels within half as many";
    } catch (const EDamagedCharacter& damage) {
        EXPECT_STREQ(damage.what(), "its frames hold more pixels than an image may have");
    }
    EXPECT_EQ(DecodeCharacter(gif, nullptr, {}, clWhite, 1 << 20).Width, 1);
}

// ---- sheets ----

// A sheet of 3 x 2 cells of 2 x 1 pixels: the first four hold colours, the
// last two only background.
std::vector<TBgrPixel> GridPixels()
{
    return { Red, White, Green, Green, White, Blue, //
        Blue, Red, White, White, White, White };
}

TEST(SheetCharacter, AGridIsReadAcrossThenDownAndTrailingEmptyCellsAreNoFrames)
{
    TCharacterOptions grid { 2, 1, 120 };
    const TCharacter character = Decode(Bmp24(6, 2, GridPixels()), nullptr, grid);
    ASSERT_EQ(character.Frames.size(), 4u);
    EXPECT_EQ(Picture(character.Frames[0]), "RW");
    EXPECT_EQ(Picture(character.Frames[1]), "GG");
    EXPECT_EQ(Picture(character.Frames[2]), "WB");
    EXPECT_EQ(Picture(character.Frames[3]), "BR");
    EXPECT_EQ(character.DurationsMs, (std::vector<int>(4, 120)));
    // An empty cell between two full ones stays a frame: it is part of the run.
    std::vector<TBgrPixel> gap = GridPixels();
    gap[2] = gap[3] = White;
    EXPECT_EQ(Decode(Bmp24(6, 2, gap), nullptr, grid).Frames.size(), 4u);
    EXPECT_EQ(DamageOf(Bmp24(6, 2, GridPixels()), nullptr, { 4, 1, 100 }),
        "a sheet of 6 x 2 pixels is not a whole number of 4 x 1 frames");
}

std::vector<std::uint8_t> Json(const std::string& Text) { return { Text.begin(), Text.end() }; }

// Frames in a 4 x 2 sheet: "a" the 2 x 2 at the left, untrimmed; "b" a
// trimmed 1 x 1 (the blue at (3, 0)) that goes at (1, 0) of a 2 x 2.
const std::vector<TBgrPixel> PackedSheet { Red, Green, White, Blue, //
    Green, Red, White, White };

TEST(SheetCharacter, DataInEitherFormPlacesTrimmedFramesBackIntoTheirSourceSize)
{
    const std::string a = R"({"frame":{"x":0,"y":0,"w":2,"h":2},"rotated":false,"trimmed":false,
        "spriteSourceSize":{"x":0,"y":0,"w":2,"h":2},"sourceSize":{"w":2,"h":2},"duration":90})";
    const std::string b = R"({"frame":{"x":3,"y":0,"w":1,"h":1},"rotated":false,"trimmed":true,
        "spriteSourceSize":{"x":1,"y":0,"w":1,"h":1},"sourceSize":{"w":2,"h":2},"duration":250})";
    const std::string tags = R"("meta":{"frameTags":[{"name":"walk","from":0,"to":1,"direction":"pingpong"},
        {"name":"Back","from":1,"to":1,"direction":"pingpong_reverse","color":"#000000ff","repeat":"3"}]})";
    const std::vector<std::uint8_t> png = PngRgba(4, 2, PackedSheet);
    // The keyed form in an order that is not the names' sorted one.
    for (const std::string& text : { R"({"frames":[)" + a + "," + b + "]," + tags + "}",
             R"({"frames":{"z":)" + a + R"(,"b":)" + b + "}," + tags + "}" }) {
        const std::vector<std::uint8_t> data = Json(text);
        const TCharacter character = Decode(png, &data);
        ASSERT_EQ(character.Frames.size(), 2u) << text;
        EXPECT_EQ(Picture(character.Frames[0]), "RG|GR");
        EXPECT_EQ(Picture(character.Frames[1]), "WB|WW");
        EXPECT_EQ(character.DurationsMs, (std::vector<int> { 90, 250 }));
        ASSERT_EQ(character.Tags.size(), 2u);
        EXPECT_EQ(character.Tags[0].Name, "walk");
        EXPECT_EQ(character.Tags[0].Direction, TLoopDirection::PingPong);
        EXPECT_EQ(character.Tags[1].Direction, TLoopDirection::PingPongReverse);
        EXPECT_EQ(character.Tags[0].Repeat, 0);
        EXPECT_EQ(character.Tags[1].Repeat, 3);
    }
}

TEST(SheetCharacter, DataThatCannotBeUsedIsNamedPrecisely)
{
    const std::vector<std::uint8_t> png = PngRgba(4, 2, PackedSheet);
    const struct {
        std::string Data, Damage;
    } cases[] = {
        { "{", "not JSON" },
        { R"({"frames":[{"frame":{"x":0,"y":0,"w":1,"h":1},"duration":18446744073709551615}]})",
            "frame 0's \"duration\" is out of range (18446744073709551615)" },
        { R"({"frames":[{"frame":{"x":0,"y":0,"w":1,"h":1},"duration":-5}]})",
            "frame 0's \"duration\" is out of range (-5)" },
        { R"({"frames":[{"frame":{"x":0,"y":0,"w":1,"h":1},"duration":1e400}]})",
            "a number is out of range (1e400)" },
        // A whole number past 64 bits is out of range as written, not "no whole number".
        { R"({"frames":[{"frame":{"x":0,"y":0,"w":1,"h":1},"duration":18446744073709551617}]})",
            "a number is out of range (18446744073709551617)" },
        { R"({"frames":[{"frame":{"x":0,"y":0,"w":1,"h":)" + std::string(100000, '7') + "}}]}",
            "a number is out of range (" + std::string(80, '7') + "\u2026)" },
        { R"({"frames":{")" + std::string(5000, 'n') + R"(":{"frame":{"x":3,"y":0,"w":2,"h":2}}}})",
            "frame \"" + std::string(80, 'n') + "\u2026\" lies outside the sheet" },
        // Nesting is measured before anything is built; strings hold none.
        { R"({"x":)" + std::string(300, '[') + std::string(300, ']') + R"(,"frames":[]})",
            "its arrays and objects nest 301 levels deep; at most 256 are read" },
        { R"({"x":)" + std::string(100000, '[') + std::string(100000, ']') + R"(,"frames":[]})",
            "its arrays and objects nest 100001 levels deep; at most 256 are read" },
        { R"({"x":")" + std::string(300, '[') + R"(","frames":[]})", "no frames" },
        { R"({"x":)" + std::string(255, '[') + std::string(255, ']') + R"(,"frames":[]})", "no frames" },
        { R"({"meta":{}})", "no \"frames\"" },
        { R"({"frames":[]})", "no frames" },
        { R"({"frames":[{"frame":{"x":0,"y":0,"w":2,"h":2},"rotated":true}]})",
            "frame 0 is rotated; export the sheet without rotating frames" },
        { R"({"frames":{"hit":{"frame":{"x":3,"y":0,"w":2,"h":2}}}})", "frame \"hit\" lies outside the sheet" },
        { R"({"frames":[{"frame":{"x":0,"y":0,"w":"2","h":2}}]})", "frame 0's \"frame\" has no whole number \"w\"" },
        { R"({"frames":[{"frame":{"x":0,"y":0,"w":2,"h":2}},{"frame":{"x":0,"y":0,"w":1,"h":1}}]})",
            "frame 1 is 1 x 1 pixels, the first 2 x 2" },
        { R"({"frames":[{"frame":{"x":0,"y":0,"w":1,"h":1}}],"meta":{"frameTags":[{"name":"x","from":0,"to":3}]}})",
            "tag \"x\"'s \"to\" is out of range (3)" },
        { R"({"frames":[{"frame":{"x":0,"y":0,"w":1,"h":1}}],"meta":{"frameTags":[{"name":"x","from":0,"to":0,"direction":"up"}]}})",
            "tag \"x\" has an unknown \"direction\" (forward, reverse, pingpong or pingpong_reverse)" },
        { R"({"frames":[{"frame":{"x":0,"y":0,"w":1,"h":1}}],"meta":{"frameTags":[{"name":"x","from":0,"to":0,"repeat":"-1"}]}})",
            "tag \"x\"'s \"repeat\" is not a count of plays (0 to 65535)" },
        { R"({"frames":[{"frame":{"x":0,"y":0,"w":1,"h":1}}],"meta":{"frameTags":[{"name":"x","from":0,"to":0,"repeat":"65536"}]}})",
            "tag \"x\"'s \"repeat\" is not a count of plays (0 to 65535)" },
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> data = Json(c.Data);
        EXPECT_EQ(DamageOf(png, &data), c.Damage) << c.Data;
    }
}

TEST(CharacterFile, ASheetTakesTheDataBesideItAndItsTroubleNamesThatFile)
{
    TTempDir dir;
    const std::string sheet = (dir.Path() / "hero.png").string(), data = (dir.Path() / "hero.json").string();
    WriteFile(sheet, PngRgba(4, 2, PackedSheet));
    WriteFile(data, Json(R"({"frames":[{"frame":{"x":0,"y":0,"w":2,"h":2},"duration":60},
        {"frame":{"x":2,"y":0,"w":2,"h":2}}]})"));
    TCharacterFiles files;
    const TCharacter character = ReadCharacter(sheet, {}, clWhite, &files);
    EXPECT_EQ(character.Frames.size(), 2u);
    EXPECT_EQ(character.DurationsMs, (std::vector<int> { 60, 100 }));
    EXPECT_EQ(files.SheetData, data);
    WriteFile(data, Json(R"({"frames":[{"frame":{"x":0,"y":0,"w":2,"h":2},"rotated":true}]})"));
    try {
        ReadCharacter(sheet);
        ADD_FAILURE() << "a rotated frame was read";
    } catch (const ECharacterFileError& error) {
        EXPECT_EQ(std::string(error.what()), data + ": frame 0 is rotated; export the sheet without rotating frames.");
    }
    // Without data beside it, the same sheet is one still frame; a plain
    // image that is damaged fails as a bitmap's load always has.
    std::filesystem::remove(data);
    EXPECT_EQ(ReadCharacter(sheet).Frames.size(), 1u);
    WriteFile(sheet, Json("not an image"));
    EXPECT_THROW(ReadCharacter(sheet), EInvalidBitmap);
    EXPECT_THROW(ReadCharacter((dir.Path() / "missing.png").string()), ECannotOpenFile);
    // A name of 255 bytes, the most a folder takes, has no room for
    // ".json": it has no data beside it, and is read as it stands.
    const std::string longest = (dir.Path() / (std::string(251, 'n') + ".png")).string();
    WriteFile(longest, PngRgba(4, 2, PackedSheet));
    EXPECT_EQ(ReadCharacter(longest).Frames.size(), 1u);
}

// ---- .aseprite ----

std::vector<std::uint8_t> Rgba(std::initializer_list<std::uint32_t> Argb)
{
    std::vector<std::uint8_t> out;
    for (std::uint32_t p : Argb)
        out.insert(out.end(),
            { std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), std::uint8_t(p >> 24) });
    return out;
}

TAseCel Cel(int Layer, int X, int Y, int Width, int Height, std::vector<std::uint8_t> Pixels, int Type = 2)
{
    TAseCel cel;
    cel.Layer = Layer;
    cel.X = X;
    cel.Y = Y;
    cel.Width = Width;
    cel.Height = Height;
    cel.Pixels = std::move(Pixels);
    cel.Type = Type;
    return cel;
}

TAseCel Linked(int Layer, int Frame)
{
    TAseCel cel;
    cel.Layer = Layer;
    cel.Type = 1;
    cel.LinkedFrame = Frame;
    return cel;
}

TEST(AsepriteCharacter, LayersComposeBottomToTopWithLinkedCelsAndHiddenLayersLeftOut)
{
    TAseFile file;
    file.Width = 3;
    file.Height = 1;
    file.Layers = { { "body" }, { "hidden", 0 }, { "group", 1, 1 }, { "in hidden group", 1, 0, 1 },
        { "top" } };
    file.Layers[2].Flags = 0; // the group is hidden, and so its child
    file.Frames = {
        { 80, { Cel(0, 0, 0, 3, 1, Rgba({ 0xFFFF0000, 0xFFFF0000, 0xFFFF0000 }), 0),
                  Cel(1, 0, 0, 1, 1, Rgba({ 0xFF00FF00 })), Cel(3, 1, 0, 1, 1, Rgba({ 0xFF00FF00 })),
                  Cel(4, 2, 0, 1, 1, Rgba({ 0xFF0000FF })) } },
        { 0, { Linked(0, 0), Cel(4, -1, 0, 2, 1, Rgba({ 0xFF0000FF, 0xFF0000FF })) } },
    };
    const TCharacter character = Decode(BuildAseprite(file));
    ASSERT_EQ(character.Frames.size(), 2u);
    EXPECT_EQ(Picture(character.Frames[0]), "RRB");
    EXPECT_EQ(Picture(character.Frames[1]), "BRR"); // the linked body, the top layer moved left past the edge
    EXPECT_EQ(character.DurationsMs, (std::vector<int> { 80, 100 })); // 0: the header's speed
    EXPECT_TRUE(character.Notes.empty());
}

TEST(AsepriteCharacter, LayerOpacityCountsOnlyWhereTheHeaderSaysAndCelOpacityAlways)
{
    TAseFile file;
    file.Width = 3;
    file.Height = 1;
    file.Layers = { { "base" }, { "glaze" } };
    file.Layers[1].Opacity = 128;
    // A red base under a blue glaze: at half layer opacity the blue is half
    // there; at a quarter (cel 128 of layer 128) less than half opaque
    // where there is no base: background.
    TAseCel glaze = Cel(1, 0, 0, 3, 1, Rgba({ 0xFF0000FF, 0xFF0000FF, 0xFF0000FF }));
    file.Frames = { { 100, { Cel(0, 0, 0, 2, 1, Rgba({ 0xFFFF0000, 0xFFFF0000 })), glaze } } };
    file.Frames.push_back(file.Frames[0]);
    file.Frames[1].Cels[1].Opacity = 128;
    const TCharacter valid = Decode(BuildAseprite(file));
    EXPECT_EQ(At(valid.Frames[0], 0, 0), (TBgrPixel { 128, 0, 127 }));
    EXPECT_EQ(At(valid.Frames[0], 2, 0), Blue); // alpha 128 over nothing: shown, its colour whole
    EXPECT_EQ(At(valid.Frames[1], 0, 0), (TBgrPixel { 64, 0, 191 }));
    EXPECT_EQ(At(valid.Frames[1], 2, 0), White);
    file.LayerOpacityValid = false;
    const TCharacter ignored = Decode(BuildAseprite(file));
    EXPECT_EQ(At(ignored.Frames[0], 0, 0), Blue);
    EXPECT_EQ(At(ignored.Frames[1], 0, 0), (TBgrPixel { 128, 0, 127 }));
}

TEST(AsepriteCharacter, GreyAndIndexedColourReadAsRgbDoes)
{
    TAseFile grey;
    grey.Width = 2;
    grey.Height = 1;
    grey.Depth = 16;
    grey.Layers = { { "l" } };
    grey.Frames = { { 100, { Cel(0, 0, 0, 2, 1, { 40, 255, 200, 0 }) } } };
    const TCharacter g = Decode(BuildAseprite(grey));
    EXPECT_EQ(At(g.Frames[0], 0, 0), (TBgrPixel { 40, 40, 40 }));
    EXPECT_EQ(At(g.Frames[0], 1, 0), White);

    TAseFile indexed;
    indexed.Width = 3;
    indexed.Height = 1;
    indexed.Depth = 8;
    indexed.TransparentIndex = 2;
    indexed.Palette = { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF };
    indexed.Layers = { { "bg", 1 | 8 }, { "l" } };
    // On the background layer index 2 is its colour; on others, see-through.
    indexed.Frames = { { 100, { Cel(0, 0, 0, 3, 1, { 2, 2, 2 }), Cel(1, 0, 0, 3, 1, { 0, 1, 2 }, 0) } } };
    EXPECT_EQ(Picture(Decode(BuildAseprite(indexed)).Frames[0]), "RGB");
}

TEST(AsepriteCharacter, AGroupsOpacityCountsWhereTheHeaderSaysGroupsHaveOne)
{
    // A red child in a group of opacity 64 over a blue layer: a quarter red.
    TAseFile file;
    file.Width = file.Height = 1;
    file.Layers = { { "under" }, { "group", 1, 1 }, { "child", 1, 0, 1 } };
    file.Layers[1].Opacity = 64;
    file.Frames = { { 100, { Cel(0, 0, 0, 1, 1, Rgba({ 0xFF0000FF })), Cel(2, 0, 0, 1, 1, Rgba({ 0xFFFF0000 }))  } } };
    EXPECT_EQ(At(Decode(BuildAseprite(file)).Frames[0], 0, 0), Red); // the flag not set: the group's opacity is not valid
    file.GroupOpacityValid = true;
    EXPECT_EQ(At(Decode(BuildAseprite(file)).Frames[0], 0, 0), (TBgrPixel { 191, 0, 64 }));
    // A group composed apart: two children of opacity 128 in a group of
    // full opacity compose first, then lie on what is below as one.
    file.Layers = { { "under" }, { "group", 1, 1 }, { "a", 1, 0, 1 }, { "b", 1, 0, 1 } };
    file.Layers[2].Opacity = file.Layers[3].Opacity = 255;
    file.Frames = { { 100, { Cel(0, 0, 0, 1, 1, Rgba({ 0xFF0000FF })), Cel(2, 0, 0, 1, 1, Rgba({ 0xFFFF0000 })),
                               Cel(3, 0, 0, 1, 1, Rgba({ 0xFF00FF00 }))  } } };
    EXPECT_EQ(At(Decode(BuildAseprite(file)).Frames[0], 0, 0), Green);
}

TEST(AsepriteCharacter, PalettesOfEveryKindAndFrameAreRead)
{
    // An RGB file may carry a palette of more than 256 colours.
    TAseFile rgb;
    rgb.Width = rgb.Height = 1;
    rgb.Palette.assign(300, 0xFF123456);
    rgb.Layers = { { "l" } };
    rgb.Frames = { { 100, { Cel(0, 0, 0, 1, 1, Rgba({ 0xFFFF0000 }))  } } };
    EXPECT_EQ(Picture(Decode(BuildAseprite(rgb)).Frames[0]), "R");

    // The old palette chunk holds six-bit values: 63 is 255, 32 is 130.
    TAseFile old;
    old.Width = 2;
    old.Height = 1;
    old.Depth = 8;
    old.TransparentIndex = 9;
    old.OldPalette = true;
    old.Palette = { 0xFF3F0000, 0xFF002000 };
    old.Layers = { { "l" } };
    old.Frames = { { 100, { Cel(0, 0, 0, 2, 1, { 0, 1 })  } } };
    const TCharacter six = Decode(BuildAseprite(old));
    EXPECT_EQ(At(six.Frames[0], 0, 0), Red);
    EXPECT_EQ(At(six.Frames[0], 1, 0), (TBgrPixel { 0, 130, 0 }));

    // A linked cel shows in the palette of the frame it is shown in.
    TAseFile indexed;
    indexed.Width = indexed.Height = 1;
    indexed.Depth = 8;
    indexed.TransparentIndex = 9;
    indexed.Palette = { 0xFFFF0000 };
    indexed.Layers = { { "l" } };
    indexed.Frames = { { 100, { Cel(0, 0, 0, 1, 1, { 0 }) } }, { 100, { Linked(0, 0) } } };
    indexed.LaterPalettes[1] = { 0xFF0000FF };
    const TCharacter turned = Decode(BuildAseprite(indexed));
    EXPECT_EQ(Picture(turned.Frames[0]), "R");
    EXPECT_EQ(Picture(turned.Frames[1]), "B");
}

struct TTagCase {
    int Direction;
    TLoopDirection Expected;
    std::vector<int> Loop;
};

class AsepriteTags : public ::testing::TestWithParam<TTagCase> {};

TEST_P(AsepriteTags, EachDirectionPlaysItsLoop)
{
    TAseFile file;
    file.Width = file.Height = 1;
    file.Layers = { { "l" } };
    for (int i = 0; i < 5; ++i)
        file.Frames.push_back({ 100, { Cel(0, 0, 0, 1, 1, Rgba({ 0xFFFF0000 })) } });
    file.Tags = { { "Walk", 1, 3, GetParam().Direction } };
    const TCharacter character = Decode(BuildAseprite(file));
    ASSERT_EQ(character.Tags.size(), 1u);
    EXPECT_EQ(character.Tags[0].Name, "Walk");
    EXPECT_EQ(character.Tags[0].Direction, GetParam().Expected);
    EXPECT_EQ(LoopFrames(character.Tags[0]), GetParam().Loop);
}

INSTANTIATE_TEST_SUITE_P(EachDirection, AsepriteTags,
    ::testing::Values(TTagCase { 0, TLoopDirection::Forward, { 1, 2, 3 } },
        TTagCase { 1, TLoopDirection::Reverse, { 3, 2, 1 } },
        TTagCase { 2, TLoopDirection::PingPong, { 1, 2, 3, 2 } },
        TTagCase { 3, TLoopDirection::PingPongReverse, { 3, 2, 1, 2 } }));

// How many times a tag plays, as the editor keeps it; 0 where it does not say.
TEST(AsepriteCharacter, ATagsRepeatIsRead)
{
    TAseFile file;
    file.Width = file.Height = 1;
    file.Layers = { { "l" } };
    for (int i = 0; i < 3; ++i)
        file.Frames.push_back({ 100, { Cel(0, 0, 0, 1, 1, Rgba({ 0xFFFF0000 })) } });
    file.Tags = { { "idle", 0, 1, 0, 0 }, { "attack", 2, 2, 0, 1 }, { "wave", 0, 2, 2, 65535 } };
    const TCharacter character = Decode(BuildAseprite(file));
    ASSERT_EQ(character.Tags.size(), 3u);
    EXPECT_EQ(character.Tags[0].Repeat, 0);
    EXPECT_EQ(character.Tags[1].Repeat, 1);
    EXPECT_EQ(character.Tags[2].Repeat, 65535);
    EXPECT_EQ(character.Tags[2].Direction, TLoopDirection::PingPong);
}

// Slices as the editor keeps them: keys by frame, a nine-slice's centre,
// a pivot, and the colour and text of the user data after each.
TEST(AsepriteCharacter, SlicesAreReadWithTheirKeysCentresPivotsAndUserData)
{
    TAseFile file;
    file.Width = file.Height = 8;
    file.Layers = { { "l" } };
    for (int i = 0; i < 3; ++i)
        file.Frames.push_back({ 100, { Cel(0, 0, 0, 1, 1, Rgba({ 0xFFFF0000 })) } });
    TAseSlice hit { "hit box", false, true, {}, 0xFFFFFFFF, "enemy", 0x11223344 };
    hit.Keys = { { .Frame = 0, .X = -2, .Y = 1, .Width = 4, .Height = 5, .PivotX = 2, .PivotY = -3 },
        { .Frame = 2, .X = 3, .Y = 1, .Width = 0, .Height = 0, .PivotX = 0, .PivotY = 0 } };
    TAseSlice panel { "panel", true, false, {}, 0xFFFFFFFF, "", 0 };
    panel.Keys = { { .Frame = 1, .X = 0, .Y = 0, .Width = 8, .Height = 8, .CentreX = 2, .CentreY = 3, .CentreWidth = 4,
        .CentreHeight = 1 } };
    file.Slices = { hit, panel };
    const TCharacter character = Decode(BuildAseprite(file));
    ASSERT_EQ(character.Slices.size(), 2u);
    const TSlice& a = character.Slices[0];
    EXPECT_EQ(a.Name, "hit box");
    EXPECT_EQ(a.Colour, "#11223344");
    EXPECT_EQ(a.Data, std::optional<std::string>("enemy"));
    ASSERT_EQ(a.Keys.size(), 2u);
    EXPECT_EQ(std::tie(a.Keys[0].Frame, a.Keys[0].X, a.Keys[0].Y, a.Keys[0].Width, a.Keys[0].Height),
        std::make_tuple(0, -2, 1, 4, 5));
    EXPECT_EQ(a.Keys[0].Pivot, (std::optional<std::array<int, 2>>({ 2, -3 })));
    EXPECT_EQ(a.Keys[0].Centre, std::nullopt);
    EXPECT_EQ(a.Keys[1].Frame, 2);
    EXPECT_EQ(a.Keys[1].Width, 0);
    const TSlice& b = character.Slices[1];
    EXPECT_EQ(b.Colour, "#0000ffff");
    EXPECT_EQ(b.Data, std::nullopt);
    ASSERT_EQ(b.Keys.size(), 1u);
    EXPECT_EQ(b.Keys[0].Centre, (std::optional<std::array<int, 4>>({ 2, 3, 4, 1 })));
    EXPECT_EQ(b.Keys[0].Pivot, std::nullopt);
}

// A slice's claims are checked against its chunk and the frames before
// anything is kept.
TEST(AsepriteCharacter, ASliceThatClaimsWhatItDoesNotHoldIsOneLine)
{
    TAseFile file;
    file.Width = file.Height = 2;
    file.Layers = { { "l" } };
    file.Frames = { { 100, { Cel(0, 0, 0, 1, 1, Rgba({ 0xFFFF0000 })) } } };
    TAseSlice many { "many", false, false, { { .Frame = 0, .Width = 1, .Height = 1 } }, 4000000000u, "", 0 };
    file.Slices = { many };
    EXPECT_EQ(DamageOf(BuildAseprite(file)), "slice \"many\" claims more keys than its chunk holds");
    TAseSlice late { "late", false, false, { { .Frame = 5, .Width = 1, .Height = 1 } }, 0xFFFFFFFF, "", 0 };
    file.Slices = { late };
    EXPECT_EQ(DamageOf(BuildAseprite(file)), "slice \"late\" has a key of a frame out of order (5)");
    TAseSlice far { "far", false, false, { { .Frame = 0, .X = 1 << 30, .Width = 1, .Height = 1 } }, 0xFFFFFFFF, "", 0 };
    file.Slices = { far };
    EXPECT_EQ(DamageOf(BuildAseprite(file)), "slice \"far\" lies out of range (1073741824)");
}

TEST(AsepriteCharacter, OtherBlendModesAreComposedAsNormalWithANoteAndTilemapsAreRefused)
{
    TAseFile file;
    file.Width = file.Height = 1;
    file.Layers = { { "base" }, { "shade" } };
    file.Layers[1].Blend = 1; // multiply
    file.Frames = { { 100, { Cel(0, 0, 0, 1, 1, Rgba({ 0xFFFF0000 })), Cel(1, 0, 0, 1, 1, Rgba({ 0xFF00FF00 })) } } };
    const TCharacter character = Decode(BuildAseprite(file));
    EXPECT_EQ(Picture(character.Frames[0]), "G");
    ASSERT_EQ(character.Notes.size(), 1u);
    EXPECT_EQ(character.Notes[0], "layer \"shade\" blends otherwise than normally; it is composed as normal");

    file.Layers[1] = { "tiles", 1, 2 };
    EXPECT_EQ(DamageOf(BuildAseprite(file)),
        "layer \"tiles\" is a tilemap, which is not read; convert it to a normal layer");
}

TEST(AsepriteCharacter, DamagedFilesGiveOneReason)
{
    TAseFile file;
    file.Width = file.Height = 2;
    file.Layers = { { "l" } };
    file.Frames = { { 100, { Cel(0, 0, 0, 2, 2, Rgba({ 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000 })) } } };
    const std::vector<std::uint8_t> good = BuildAseprite(file);
    EXPECT_EQ(DamageOf({ good.begin(), good.end() - 5 }), "the file ends in frame 0");
    std::vector<std::uint8_t> badZlib = good;
    badZlib[badZlib.size() - 6] ^= 0xFF;
    EXPECT_EQ(DamageOf(badZlib), "a cel's compressed pixels are damaged");
    std::vector<std::uint8_t> depth = good;
    depth[12] = 24;
    EXPECT_EQ(DamageOf(depth), "a colour depth of 24 bits (32, 16 or 8 are read)");
    TAseFile link = file;
    link.Frames.push_back({ 100, { Linked(0, 1) } });
    EXPECT_EQ(DamageOf(BuildAseprite(link)), "a linked cel of frame 1 links to no cel");
    TAseFile huge = file;
    huge.Width = huge.Height = 40000;
    EXPECT_EQ(DamageOf(BuildAseprite(huge)), "frames of 40000 x 40000 pixels are larger than an image may be");
}

// Nesting far past the limit is one line on every build, WebAssembly's too,
// whose stack overflowed at some 5,000 levels: nothing recurses by it (the
// sheet data's case is in the JSON table above).
TEST(AsepriteCharacter, GroupsNestedFiftyThousandDeepAreOneLine)
{
    EXPECT_EQ(DamageOf(AsepriteWithNestedGroups(50000)), "its groups nest 50000 levels deep; at most 256 are read");
}

// ---- Ctrl+C ----

// A read gives way to an interruption between rows and frames: what the
// check throws comes out of the read, not a damage of the file.
TEST(CharacterFile, ALongReadStopsAtTheInterruptionCheck)
{
    struct TInterrupted {};
    static int checks = 0;
    SetReadInterruptionCheck([] {
        if (++checks == 3)
            throw TInterrupted {};
    });
    TAseFile ase;
    ase.Width = ase.Height = 2;
    ase.Layers = { { "l" } };
    for (int i = 0; i < 5; ++i)
        ase.Frames.push_back({ 100, { Cel(0, 0, 0, 1, 1, Rgba({ 0xFFFF0000 })) } });
    const std::vector<TGifFrame> frames(5, GifFrame(0, 0, 2, 2, 1, 1));
    std::vector<TBgrPixel> sheet(4 * 600, Red);
    for (const std::vector<std::uint8_t>& file : { BuildAseprite(ase), BuildGif(2, 2, frames), PngRgba(4, 600, sheet) }) {
        checks = 0;
        EXPECT_THROW(Decode(file, nullptr, file[0] == 0x89 ? TCharacterOptions { 2, 2, 100 } : TCharacterOptions {}),
            TInterrupted);
    }
    SetReadInterruptionCheck(nullptr);
}

// Ctrl+C is taken within a frame too, not only between frames: a frame
// whose composition is long checks as its rows go, and so does a large
// GIF frame as it decodes.
TEST(CharacterFile, TheInterruptionCheckRunsWithinAFrame)
{
    static int checks = 0;
    SetReadInterruptionCheck([] { ++checks; });
    TAseFile ase;
    ase.Width = 1;
    ase.Height = 4096;
    ase.Layers = { { "l" } };
    std::vector<std::uint8_t> red;
    for (int y = 0; y < 4096; ++y)
        red.insert(red.end(), { 255, 0, 0, 255 });
    ase.Frames = { { 100, { Cel(0, 0, 0, 1, 4096, red, 0) } } }; // raw: no inflating to check between
    TGifFrame gif = GifFrame(0, 0, 1, 4096, 1, 1);
    for (const std::vector<std::uint8_t>& file : { BuildAseprite(ase), BuildGif(1, 4096, { gif }) }) {
        checks = 0;
        Decode(file);
        EXPECT_GE(checks, 8) << "checked " << checks << " times in one frame of 4096 rows";
    }
    SetReadInterruptionCheck(nullptr);
}

// ---- the clock ----

TEST(CharacterClock, TheFrameShownIsTheOneWhoseSpanHoldsTheTimeRoundTheLoop)
{
    TCharacter character;
    character.DurationsMs = { 100, 50, 130 }; // a loop of 280 ms, not a multiple of 75
    character.Frames.resize(3);
    const TCharacterClock clock(character);
    EXPECT_EQ(clock.LoopMs(), 280);
    // Tick k shows the frame at 75 k ms.
    std::vector<int> shown;
    for (int k = 0; k < 12; ++k)
        shown.push_back(clock.FrameAt(75 * k));
    // 0 75 150 225 300(20) 375(95) 450(170) 525(245) 600(40) 675(115) 750(190) 825(265)
    EXPECT_EQ(shown, (std::vector<int> { 0, 0, 2, 2, 0, 0, 2, 2, 0, 1, 2, 2 }));
    EXPECT_EQ(clock.FrameAt(99), 0);
    EXPECT_EQ(clock.FrameAt(100), 1);
    EXPECT_EQ(clock.FrameAt(149), 1);
    EXPECT_EQ(clock.FrameAt(150), 2);
}

TEST(CharacterClock, ATagsLoopCountsEachPlaceWithItsFramesTime)
{
    TCharacter character;
    character.DurationsMs = { 10, 20, 30, 40 };
    character.Frames.resize(4);
    const TFrameTag tag { "t", 1, 3, TLoopDirection::PingPong }; // 1 2 3 2
    const TCharacterClock clock(character, &tag);
    EXPECT_EQ(clock.LoopMs(), 20 + 30 + 40 + 30);
    EXPECT_EQ(clock.FrameAt(0), 1);
    EXPECT_EQ(clock.FrameAt(20), 2);
    EXPECT_EQ(clock.FrameAt(50), 3);
    EXPECT_EQ(clock.FrameAt(90), 2);
    EXPECT_EQ(clock.FrameAt(120), 1);
}

} // namespace
