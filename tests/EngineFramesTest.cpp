// spell-frames' frames made ready for engines: room around the art for
// what a spell draws past it (--margin), sheets padded and extruded, the
// tags' repeats and the slices in the data, and Godot's SpriteFrames.
#include "AnimationFile.h"
#include "AsepriteFile.h"
#include "BmpFile.h"
#include "Form1Fixture.h"
#include "RunProgram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Red, green, blue, the order in which IsColour compares them; TBgrPixel takes blue first, so
// SetUp hands the three over in reverse.
constexpr std::uint8_t Red[3] = { 200, 30, 40 };
// The same colour as "#10d020" in RingSpells below; the two must change together or the margin
// tests look for a ring that is not drawn.
constexpr std::uint8_t Ring[3] = { 0x10, 0xd0, 0x20 };

// A 6 x 5 block of red whose art touches every edge, and a spell that
// draws a ring of width 2 around it.
constexpr const char* RingSpells = "[[spell]]\nname = \"Ring\"\n[[spell.step]]\neffect = \"outline\"\ncolour = \"#10d020\"\n"
                                   "width = 2\nconnect = 8\n";

// Sets up the inputs the tests share, runs spell-frames in the current directory and reads its
// files back from there by relative name. The tests judge the program only by its exit status, its
// error text and what it wrote, so a file left by an earlier run in the same test can be mistaken
// for a new one.
class EngineFrames : public Form1Fixture {
protected:
    void SetUp() override
    {
        Form1Fixture::SetUp();
        CopySampleImages(); // the window's frames stand on tile.bmp
        // 30 pixels for 6 x 5, all red, so the art has no background of its own in which a ring
        // could show.
        WriteFile("block.bmp", Bmp24(6, 5, std::vector<TBgrPixel>(30, { Red[2], Red[1], Red[0] })));
        // The stream is a temporary: it is closed at the end of the statement, so the text is on
        // disk before a program run reads it.
        std::ofstream("ring.toml") << RingSpells;
        // Counted last, when the shared inputs are in place. The error tests compare with this
        // number, so an input written after this line would count there as output of the failed
        // run.
        filesSetUp_ = std::distance(std::filesystem::directory_iterator("."), {});
    }

    // Entries of the current directory after SetUp, folders counted as one and their contents not
    // at all.
    std::ptrdiff_t filesSetUp_ = 0;

    // The program gets the current directory to work in, so the relative names in Arguments and
    // those the test reads back mean the same files.
    TProgramResult Run(std::vector<std::string> Arguments)
    {
        return RunProgram(KESTRIN_SPELL_FRAMES, Arguments, std::filesystem::current_path());
    }

    // A missing file or broken JSON gives an empty object, not an exception, so such a failure
    // shows up as a mismatch in the expectations that follow.
    static QJsonObject Json(const std::string& File)
    {
        std::ifstream in(File, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    }

    // Read in binary, so the line ends compared with "\n" in the Godot test are exactly those
    // written.
    static std::string Text(const std::string& File)
    {
        std::ifstream in(File, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// True only for a fully opaque pixel of exactly this colour. A frame without an alpha plane counts
// as opaque throughout; with one, even alpha 254 fails. X and Y are not checked and must lie
// inside the frame.
bool IsColour(const TRgbFrame& Frame, int X, int Y, const std::uint8_t (&Colour)[3])
{
    // Three bytes a pixel, rows without padding: (2, 1) in a frame 10 wide is pixel 12, bytes 36
    // to 38. The alpha plane has one byte a pixel and is indexed without the 3.
    const std::size_t at = 3 * (std::size_t(Y) * Frame.Width + X);
    const bool shown = Frame.Alpha.empty() || Frame.Alpha[std::size_t(Y) * Frame.Width + X] == 255;
    return shown && std::equal(Colour, Colour + 3, Frame.Rgb.begin() + std::ptrdiff_t(at));
}

// A frame without an alpha plane has no background by this test and gives false, so callers look
// at Alpha first where an opaque output is allowed.
bool IsBackground(const TRgbFrame& Frame, int X, int Y)
{
    return !Frame.Alpha.empty() && Frame.Alpha[std::size_t(Y) * Frame.Width + X] == 0;
}

// The frames of an output, read back as the libraries read them.
std::vector<TRgbFrame> FramesOf(const std::string& Out, int Width, int Ticks)
{
    // Here the name is that of a folder. The fixed "000" makes four digits only for ticks 1 to 9,
    // so a test with more ticks needs other padding.
    if (Out == "frames") {
        std::vector<TRgbFrame> frames;
        for (int t = 1; t <= Ticks; ++t)
            frames.push_back(ReadPng("frames/frame-000" + std::to_string(t) + ".png"));
        return frames;
    }
    // Animations come back with as many frames as they hold, whatever Ticks says; the callers'
    // size checks thus catch a missing or an extra one.
    if (Out.ends_with(".gif"))
        return ReadGif(Out).Frames;
    if (Out.ends_with(".webp"))
        return ReadWebp(Out).Frames;
    // What remains is a sheet with its frames in a single row: the whole height is one frame's,
    // and Width is needed to cut it, since the picture does not say where a frame ends.
    const TRgbFrame sheet = ReadPng(Out);
    std::vector<TRgbFrame> frames;
    for (int t = 0; t < Ticks; ++t) {
        TRgbFrame frame { Width, sheet.Height, {}, {} };
        for (int y = 0; y < sheet.Height; ++y) {
            // The start of row y of frame t. With frames 10 wide in a sheet of 20, row 2 of frame
            // 1 starts at 2 * 20 + 10 = 50: RGB bytes 150 to 179 and alpha bytes 50 to 59 are
            // copied.
            const std::size_t from = std::size_t(y) * sheet.Width + std::size_t(t * Width);
            frame.Rgb.insert(frame.Rgb.end(), sheet.Rgb.begin() + std::ptrdiff_t(3 * from),
                sheet.Rgb.begin() + std::ptrdiff_t(3 * (from + Width)));
            frame.Alpha.insert(frame.Alpha.end(), sheet.Alpha.begin() + std::ptrdiff_t(from),
                sheet.Alpha.begin() + std::ptrdiff_t(from + Width));
        }
        frames.push_back(frame);
    }
    return frames;
}

class MarginOfEveryOutput : public EngineFrames, public testing::WithParamInterface<const char*> {};

// Without room, the ring around art that fills its frame has nowhere to
// go; --margin auto gives it the spell's reach, in every output.
TEST_P(MarginOfEveryOutput, GivesTheRingRoomAroundTheArt)
{
    const std::string out = GetParam();
    // Runs the same spell with the options under test added. The output comes last, and "frames"
    // goes by --frames because it is a folder, the others by --out.
    const auto run = [&](std::vector<std::string> More) {
        std::vector<std::string> arguments { "--sprite", "block.bmp", "--spells", "ring.toml", "--spell", "Ring", "--alone",
            "--ticks", "2" };
        arguments.insert(arguments.end(), More.begin(), More.end());
        if (out == "frames")
            arguments.insert(arguments.end(), { "--frames", "frames" });
        else
            arguments.insert(arguments.end(), { "--out", out });
        return Run(arguments);
    };
    ASSERT_EQ(run({}).ExitStatus, 0);
    // Without a margin the frame keeps the block's 6 x 5, and its corner is still art.
    const std::vector<TRgbFrame> cut = FramesOf(out, 6, 2);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(std::make_pair(cut[0].Width, cut[0].Height), std::make_pair(6, 5));
    EXPECT_TRUE(IsColour(cut[0], 0, 0, Red)) << "the ring would have covered the art";
    // FramesOf finds the PNGs by name, so one left by the previous run could pass for this run's.
    // For the other outputs there is no such folder and the call does nothing.
    std::filesystem::remove_all("frames");
    ASSERT_EQ(run({ "--margin", "auto" }).ExitStatus, 0);
    // A ring of width 2 reaches 2 pixels on either side: 6 + 2 * 2 = 10 wide and 5 + 2 * 2 = 9
    // high.
    const std::vector<TRgbFrame> room = FramesOf(out, 10, 2);
    ASSERT_EQ(room.size(), 2u);
    for (const TRgbFrame& frame : room) {
        EXPECT_EQ(std::make_pair(frame.Width, frame.Height), std::make_pair(10, 9));
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 10; ++x) {
                // The art moves in by the margin, to columns 2 to 7 and rows 2 to 6. Whatever lies
                // outside must be ring, the four corners included, so a ring that is too thin or
                // cut at a corner fails.
                const bool art = x >= 2 && x < 8 && y >= 2 && y < 7;
                EXPECT_TRUE(IsColour(frame, x, y, art ? Red : Ring)) << out << " at " << x << ", " << y;
            }
    }
    // A margin wider than the spell reaches leaves background beyond the ring.
    std::filesystem::remove_all("frames");
    // Frames of 12 x 11 now: the ring's outer corner is at (1, 1), one pixel in, and (0, 0) is out
    // of its reach.
    ASSERT_EQ(run({ "--margin", "3" }).ExitStatus, 0);
    const std::vector<TRgbFrame> wide = FramesOf(out, 12, 2);
    ASSERT_FALSE(wide.empty());
    EXPECT_EQ(wide[0].Width, 12);
    EXPECT_TRUE(IsColour(wide[0], 1, 1, Ring));
    // Where the reader gives no alpha plane there is nothing to tell background by, and only the
    // size and the ring are checked.
    if (!wide[0].Alpha.empty()) {
        EXPECT_TRUE(IsBackground(wide[0], 0, 0));
    }
}

// The outputs' own names cannot serve as test names: googletest takes letters, digits and
// underscores, and "sheet.png" has a dot.
INSTANTIATE_TEST_SUITE_P(Outputs, MarginOfEveryOutput, testing::Values("sheet.png", "frames", "anim.gif", "anim.webp"),
    [](const testing::TestParamInfo<const char*>& Info) {
        const std::string name = Info.param;
        return name == "sheet.png" ? std::string("Sheet") : name == "frames" ? std::string("Frames")
            : name == "anim.gif"                                              ? std::string("Gif")
                                                                              : std::string("Webp");
    });

// The window's frames take the margin too: the floor shows in it.
TEST_F(EngineFrames, TheWindowsFramesTakeTheMarginAndTheDataSaysTheirSize)
{
    // The margin is added before the scale: (6 + 2 * 4) * 2 = 28 wide and (5 + 2 * 4) * 2 = 26
    // high, three such frames in one row. Scaling first would give 20 x 18.
    ASSERT_EQ(Run({ "--sprite", "block.bmp", "--spell", "Stone", "--ticks", "3", "--margin", "4", "--scale", "2", "--out",
                  "w.png", "--data", "w.json" })
                  .ExitStatus,
        0);
    const TRgbFrame sheet = ReadPng("w.png");
    EXPECT_EQ(std::make_pair(sheet.Width, sheet.Height), std::make_pair(3 * 28, 26));
    // The second frame, since the first one's x of 0 would be right even if the step from frame to
    // frame were wrong.
    const QJsonObject frame = Json("w.json")["frames"].toArray()[1].toObject();
    EXPECT_EQ(frame["frame"].toObject(), (QJsonObject { { "x", 28 }, { "y", 0 }, { "w", 28 }, { "h", 26 } }));
    EXPECT_EQ(frame["sourceSize"].toObject(), (QJsonObject { { "w", 28 }, { "h", 26 } }));
}

// Padding between the cells and around the sheet, see-through; each frame's
// edge repeated into its cell's border; the data's rectangles the frames'
// own, and the sheet's size and format what was written.
TEST_F(EngineFrames, PaddingAndExtrusionSurroundEveryFrame)
{
    ASSERT_EQ(Run({ "--sprite", "block.bmp", "--spells", "ring.toml", "--spell", "Ring", "--ticks", "3", "--columns", "2",
                  "--margin", "auto", "--padding", "2", "--extrude", "1", "--out", "p.png", "--data", "p.json" })
                  .ExitStatus,
        0);
    const TRgbFrame sheet = ReadPng("p.png");
    // Frames of 10 x 9 in cells of 12 x 11, two a row, 2 pixels apart and around.
    ASSERT_EQ(std::make_pair(sheet.Width, sheet.Height), std::make_pair(2 * 12 + 3 * 2, 2 * 11 + 3 * 2));
    ASSERT_FALSE(sheet.Alpha.empty());
    const QJsonObject data = Json("p.json");
    EXPECT_EQ(data["meta"].toObject()["format"].toString(), "RGBA8888");
    EXPECT_EQ(data["meta"].toObject()["size"].toObject(), (QJsonObject { { "w", 30 }, { "h", 28 } }));
    const QJsonArray frames = data["frames"].toArray();
    ASSERT_EQ(frames.size(), 3);
    // The first frame lies 2 of padding and 1 of extrusion in, at 3. The next cell is 12 + 2
    // further right, at 17, and the second row 11 + 2 further down, at 16.
    const int lefts[] = { 3, 17, 3 }, tops[] = { 3, 3, 16 };
    for (int i = 0; i < 3; ++i) {
        const QJsonObject rect = frames[i].toObject()["frame"].toObject();
        EXPECT_EQ(rect, (QJsonObject { { "x", lefts[i] }, { "y", tops[i] }, { "w", 10 }, { "h", 9 } })) << i;
        const int x = lefts[i], y = tops[i];
        // Red, green and alpha of a sheet pixel. Blue is left out; the first two already tell the
        // art, 200 and 30, from the ring, 16 and 208.
        const auto at = [&](int X, int Y) { return std::make_tuple(sheet.Rgb[3 * (Y * sheet.Width + X)], sheet.Rgb[3 * (Y * sheet.Width + X) + 1], sheet.Alpha[Y * sheet.Width + X]); };
        // The extrusion repeats the edge, corners included; padding is see-through.
        EXPECT_EQ(at(x - 1, y + 4), at(x, y + 4));
        // The frame's columns run from x to x + 9, so x + 10 is the extruded one; likewise y + 9
        // is the extruded row below.
        EXPECT_EQ(at(x + 10, y + 4), at(x + 9, y + 4));
        EXPECT_EQ(at(x - 1, y - 1), at(x, y));
        EXPECT_EQ(at(x + 10, y + 9), at(x + 9, y + 8));
        // One step beyond the extrusion the padding begins.
        EXPECT_EQ(std::get<2>(at(x - 2, y)), 0);
        EXPECT_EQ(std::get<2>(at(x, y)), 255);
    }
    // A fourth frame would cover columns 17 to 26 and rows 16 to 24, so (20, 20) lies well inside
    // its place.
    EXPECT_EQ(sheet.Alpha[std::size_t(20) * sheet.Width + 20], 0) << "the fourth cell holds no frame";
    // Without the options, the sheet is as it always was: RGB, frames side by side.
    ASSERT_EQ(Run({ "--sprite", "block.bmp", "--spell", "Stone", "--ticks", "3", "--columns", "2", "--out", "q.png", "--data", "q.json" })
                  .ExitStatus,
        0);
    EXPECT_TRUE(ReadPng("q.png").Alpha.empty());
    EXPECT_EQ(Json("q.json")["meta"].toObject()["format"].toString(), "RGB888");
}

// A tag's repeat goes into the data as the editor writes it, and the
// slices with their keys at the ticks whose frames change them, moved by
// the margin and enlarged by the scale.
TEST_F(EngineFrames, TheDataCarriesTheTagsRepeatsAndTheSlices)
{
    TAseFile file;
    file.Width = file.Height = 4;
    file.Layers = { { "l" } };
    // Two opaque 4 x 4 frames, red 100 and red 150, so they differ in their pixels as well as in
    // their number.
    for (int f = 0; f < 2; ++f) {
        TAseCel cel;
        cel.Width = cel.Height = 4;
        for (int i = 0; i < 16; ++i)
            cel.Pixels.insert(cel.Pixels.end(), { std::uint8_t(100 + 50 * f), 80, 20, 255 });
        file.Frames.push_back({ 150, { cel } });
    }
    // The last number is the repeat count. "hit" has 1 and must show it; "idle" has 0, for which
    // the data must leave the key out.
    file.Tags = { { "hit", 1, 1, 0, 1 }, { "idle", 0, 1, 0, 0 } };
    TAseSlice box { "box", false, true, {}, 0xFFFFFFFF, "", 0 };
    box.Keys = { { .Frame = 0, .X = 1, .Y = 0, .Width = 2, .Height = 3, .PivotX = 1, .PivotY = 2 },
        { .Frame = 1, .X = 0, .Y = 1, .Width = 4, .Height = 2, .PivotX = 2, .PivotY = 1 } };
    file.Slices = { box };
    WriteFile("hero.aseprite", BuildAseprite(file));
    ASSERT_EQ(Run({ "--sprite", "hero.aseprite", "--spell", "Stone", "--alone", "--margin", "1", "--scale", "2", "--out", "h.png",
                  "--data", "h.json" })
                  .ExitStatus,
        0);
    const QJsonObject meta = Json("h.json")["meta"].toObject();
    // 300 ms a loop, four ticks: frames 0, 0, 1, 1.
    const QJsonArray tags = meta["frameTags"].toArray();
    ASSERT_EQ(tags.size(), 3);
    // "hit" covers only the file's frame 1, which is on show at ticks 2 and 3, so from and to
    // count ticks and not the file's frames. The repeat is a string, not a number.
    EXPECT_EQ(tags[1].toObject(), (QJsonObject { { "name", "hit" }, { "from", 2 }, { "to", 3 }, { "direction", "forward" }, { "repeat", "1" } }));
    EXPECT_FALSE(tags[2].toObject().contains("repeat"));
    const QJsonArray slices = meta["slices"].toArray();
    ASSERT_EQ(slices.size(), 1);
    EXPECT_EQ(slices[0].toObject()["name"].toString(), "box");
    EXPECT_EQ(slices[0].toObject()["color"].toString(), "#0000ffff");
    const QJsonArray keys = slices[0].toObject()["keys"].toArray();
    ASSERT_EQ(keys.size(), 2);
    // Bounds take margin and scale: x = (1 + 1) * 2 = 4, y = (0 + 1) * 2 = 2, size 2 x 3 doubled.
    // The pivot counts from the slice's own corner, so it is only scaled: (1, 2) becomes (2, 4),
    // without the margin.
    EXPECT_EQ(keys[0].toObject(), (QJsonObject { { "frame", 0 }, { "bounds", QJsonObject { { "x", 4 }, { "y", 2 }, { "w", 4 }, { "h", 6 } } },
                                      { "pivot", QJsonObject { { "x", 2 }, { "y", 4 } } } }));
    // The second key belongs to the file's frame 1, first shown at tick 2. Its bounds follow the
    // same sum: x = (0 + 1) * 2 and y = (1 + 1) * 2.
    EXPECT_EQ(keys[1].toObject()["frame"].toInt(), 2);
    EXPECT_EQ(keys[1].toObject()["bounds"].toObject(), (QJsonObject { { "x", 2 }, { "y", 4 }, { "w", 8 }, { "h", 4 } }));
}

// Godot's SpriteFrames beside its sheet: one animation a tag, each frame
// an AtlasTexture of the sheet at the data's rectangle; Godot 3's form on asking.
TEST_F(EngineFrames, SpriteFramesNameTheirSheetAndItsRegions)
{
    std::ofstream("once.toml") << "[[spell]]\nname = \"Once\"\nticks = 3\nrepeat = false\n[[spell.step]]\neffect = \"invert\"\n";
    // A folder of its own shows that the sheet is named relative to the .tres: the text must say
    // "once.png", not "g/once.png".
    std::filesystem::create_directory("g");
    ASSERT_EQ(Run({ "--sprite", "block.bmp", "--spells", "once.toml", "--spell", "Once", "--padding", "1", "--out", "g/once.tres" })
                  .ExitStatus,
        0);
    EXPECT_TRUE(std::filesystem::exists("g/once.png"));
    const std::string four = Text("g/once.tres");
    // rfind from position 0 can match only at the start, so this asks whether the text begins so.
    // The 5 load steps are the sheet, three atlas textures and the resource itself.
    EXPECT_EQ(four.rfind("[gd_resource type=\"SpriteFrames\" load_steps=5 format=3]\n\n"
                         "[ext_resource type=\"Texture2D\" path=\"once.png\" id=\"1_sheet\"]\n\n",
                  0),
        0u)
        << four;
    // The ids count from 0 here: AtlasTexture_1 is the second frame, at x = 1 + 6 + 1 = 8 with a
    // padding of 1.
    EXPECT_NE(four.find("[sub_resource type=\"AtlasTexture\" id=\"AtlasTexture_1\"]\natlas = ExtResource(\"1_sheet\")\n"
                        "region = Rect2(8, 1, 6, 5)\n"),
        std::string::npos);
    // A tick lasts 75 ms, and 1000 / 75 = 13.3333 frames a second; "loop" is false because the
    // spell says repeat = false.
    EXPECT_NE(four.find("\"loop\": false,\n\"name\": &\"Once\",\n\"speed\": 13.3333\n}]\n"), std::string::npos);
    ASSERT_EQ(Run({ "--sprite", "block.bmp", "--spells", "once.toml", "--spell", "Once", "--godot", "3", "--out", "g/three.tres" })
                  .ExitStatus,
        0);
    const std::string three = Text("g/three.tres");
    EXPECT_EQ(three.rfind("[gd_resource type=\"SpriteFrames\" load_steps=5 format=2]\n\n"
                          "[ext_resource path=\"three.png\" type=\"Texture\" id=1]\n\n",
                  0),
        0u)
        << three;
    // In this form the ids are plain numbers from 1, and the animation's name has no & before it.
    EXPECT_NE(three.find("\"frames\": [ SubResource( 1 ), SubResource( 2 ), SubResource( 3 ) ],\n\"loop\": false,\n\"name\": \"Once\""),
        std::string::npos);
}

// Arguments are added to a command line that is right in itself, so the fault is theirs alone.
// Says is the message without the program's name before it and the line end after it.
struct TBadEngineRun {
    std::vector<std::string> Arguments;
    const char* Says;
};

class EngineFramesErrors : public EngineFrames, public testing::WithParamInterface<TBadEngineRun> {};

TEST_P(EngineFramesErrors, OneLineAndStatusTwo)
{
    std::vector<std::string> arguments { "--sprite", "block.bmp", "--spell", "Stone" };
    arguments.insert(arguments.end(), GetParam().Arguments.begin(), GetParam().Arguments.end());
    const TProgramResult run = Run(arguments);
    EXPECT_EQ(run.ExitStatus, 2);
    // Compared whole, so a second line or a usage text after the message fails too.
    EXPECT_EQ(run.Err, "spell-frames: " + std::string(GetParam().Says) + "\n");
    // Only the number of entries is compared: a new file or folder is noticed, a changed input is
    // not.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), filesSetUp_) << "nothing written";
}

// 65 and -1 are the first values outside 0 to 64. In the rows about the kind of output the value
// itself is allowed, so it is the pairing with that output that must be refused.
INSTANTIATE_TEST_SUITE_P(Table, EngineFramesErrors,
    testing::Values(TBadEngineRun { { "--margin", "65", "--out", "x.png" }, "--margin takes a whole number from 0 to 64, or auto" },
        TBadEngineRun { { "--margin", "wide", "--out", "x.png" }, "--margin takes a whole number from 0 to 64, or auto" },
        TBadEngineRun { { "--padding", "2", "--out", "x.gif" }, "--padding is for a .png sheet or a .tres only" },
        TBadEngineRun { { "--extrude", "1", "--frames", "d" }, "--extrude is for a .png sheet or a .tres only" },
        TBadEngineRun { { "--extrude", "-1", "--out", "x.png" }, "--extrude takes a whole number from 0 to 64" },
        TBadEngineRun { { "--godot", "3", "--out", "x.png" }, "--godot is for a .tres only" },
        TBadEngineRun { { "--godot", "5", "--out", "x.tres" }, "--godot takes 4 or 3" },
        TBadEngineRun { { "--margin", "2", "--out", "x.frag" }, "--margin does not apply to a shader, which draws every tick of any sprite" }),
    [](const testing::TestParamInfo<TBadEngineRun>& Info) { return std::to_string(Info.index); });

} // namespace
