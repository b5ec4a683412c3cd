// spell-frames on animated characters: --alone frames exactly as the spell
// leaves the character, background alone see-through, in every output;
// the ticks a loop needs; the tags and animations of the sheet's data.
#include "AnimationFile.h"
#include "Form1Fixture.h"
#include "GifFile.h"
#include "PngFile.h"
#include "RunProgram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Runs the spell-frames program as a separate process on small characters written by the tests,
// then checks its exit status, its error text and the files it leaves. Input files, the program
// and the readers share the current directory, so plain relative names connect them. Pixel results
// are compared with ExpectedAlone, which rebuilds each tick from the same Frame that
// WriteCharacterGif encodes; a change to Frame therefore moves both sides together. The JSON tests
// instead check tick ranges and names against the tags that WriteTaggedSheet puts in its data.
constexpr TBgrPixel W { 255, 255, 255 };

class CharacterExport : public Form1Fixture {
protected:
    // Starts the program in the current directory, so that a name such as hero.gif means the same
    // file to the program and to the test.
    TProgramResult Run(const std::vector<std::string>& Arguments)
    {
        return RunProgram(KESTRIN_SPELL_FRAMES, Arguments, std::filesystem::current_path());
    }

    // Three 5 x 4 frames, each its own colours, with background, black
    // (which Strength's first inversion makes background) and near-white.
    static TRefImage Frame(int F)
    {
        // The order of the choices matters, as background wins over the special pixels. In frame 1
        // the corner (4, 3) sums to 8 and so is white, while in frames 0 and 2 it is near-white,
        // one step of blue away from the background and so not to be made see-through.
        TRefImage image { 5, 4, {} };
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                image.Pixels.push_back((x + y + F) % 4 == 0 ? W
                        : x == F && y == 1                  ? TBgrPixel { 0, 0, 0 }
                        : x == 4 && y == 3                  ? TBgrPixel { 254, 255, 255 }
                                                            : TBgrPixel { std::uint8_t(60 * F + 10), std::uint8_t(40 * x), std::uint8_t(50 * y + 20) });
        return image;
    }

    // The three frames as a GIF showing 100, 200 and 300 ms: a loop of
    // 600 ms, which 8 ticks of 75 ms make whole.
    void WriteCharacterGif()
    {
        std::vector<TGifFrame> frames;
        for (int f = 0; f < 3; ++f) {
            TGifFrame frame;
            frame.Width = 5;
            frame.Height = 4;
            // GIF delays count hundredths of a second: 10, 20 and 30 for the three frames.
            frame.DelayHundredths = 10 * (f + 1);
            const TRefImage image = Frame(f);
            for (const TBgrPixel& p : image.Pixels) {
                const std::array<std::uint8_t, 3> rgb { p.R, p.G, p.B };
                auto found = std::find(frame.Palette.begin(), frame.Palette.end(), rgb);
                // A new colour goes at the end, so indices already stored stay valid. The
                // insertion may move the palette's storage, which is why found takes the returned
                // iterator before the index is computed from it.
                if (found == frame.Palette.end())
                    found = frame.Palette.insert(frame.Palette.end(), rgb);
                frame.Indices.push_back(std::uint8_t(found - frame.Palette.begin()));
            }
            // A frame has 20 pixels and so at most 20 colours; growing to 32 never cuts one off
            // and gives a power of two, as GIF colour tables require.
            frame.Palette.resize(32, { 0, 0, 0 });
            frames.push_back(frame);
        }
        WriteFile("hero.gif", BuildGif(5, 4, frames));
    }

    // What --alone shows at tick K under Strength: the frame the clock
    // picks, inverted K + 1 times, white see-through.
    static TRgbFrame ExpectedAlone(int K)
    {
        // Frame 0 lasts until 100 ms and frame 1 until 300 ms, so tick 1 at 75 ms still shows
        // frame 0 and tick 4, at exactly 300 ms, already shows frame 2.
        static constexpr int Shown[] = { 0, 0, 1, 1, 2, 2, 2, 2 }; // at 0, 75, ... 525 ms
        TRefImage image = Frame(Shown[K % 8]);
        // The count runs over all ticks so far and does not restart when the character's frame
        // changes: tick 2 is the first to show frame 1, and shows it inverted three times.
        for (int i = 0; i <= K; ++i)
            image = RefInvert(image, MakeRGBKey(255, 255, 255));
        TRgbFrame frame { image.Width, image.Height, {}, {} };
        for (const TBgrPixel& p : image.Pixels) {
            frame.Rgb.insert(frame.Rgb.end(), { p.R, p.G, p.B });
            // Alpha is decided after the last inversion, so a black pixel that has turned white is
            // see-through at tick 0 already. See-through pixels keep their white in Rgb.
            frame.Alpha.push_back(p == W ? 0 : 255);
        }
        return frame;
    }

    // A file that is absent or does not parse gives an empty object, so the mistake shows up as a
    // failed check on its contents.
    static QJsonObject ReadJson(const std::string& File)
    {
        std::ifstream in(File, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    }
};

TEST_F(CharacterExport, AloneFramesAreTheSpelledFramesExactlyWithOnlyBackgroundSeeThroughInEveryOutput)
{
    WriteCharacterGif();
    CopySampleImages();
    const std::vector<std::string> common { "--sprite", "hero.gif", "--spell", "Strength", "--alone" };
    auto with = [&](std::initializer_list<std::string> More) {
        std::vector<std::string> arguments = common;
        arguments.insert(arguments.end(), More);
        return arguments;
    };
    // One run for each kind of output with the same character and spell, so all four can be held
    // against one expected frame per tick. A failed run stops the test before its files are read.
    for (const auto& arguments : { with({ "--frames", "png" }), with({ "--out", "sheet.png", "--columns", "3" }),
             with({ "--out", "anim.webp" }), with({ "--out", "anim.gif" }) }) {
        const TProgramResult run = Run(arguments);
        ASSERT_EQ(run.ExitStatus, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
    }
    const TRgbFrame sheet = ReadPng("sheet.png");
    ASSERT_EQ(sheet.Width, 15);
    ASSERT_EQ(sheet.Height, 12) << "8 ticks by default, 3 to a row";
    const TAnimation webp = ReadWebp("anim.webp"), gif = ReadGif("anim.gif");
    ASSERT_EQ(webp.Frames.size(), 8u);
    ASSERT_EQ(gif.Frames.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        const TRgbFrame expected = ExpectedAlone(k);
        char name[32];
        // File numbers start at 1 while ticks start at 0: tick 0 is png/frame-0001.png.
        std::snprintf(name, sizeof name, "png/frame-%04d.png", k + 1);
        EXPECT_EQ(ReadPng(name), expected) << "tick " << k;
        EXPECT_EQ(webp.Frames[std::size_t(k)], expected) << "tick " << k;
        EXPECT_EQ(gif.Frames[std::size_t(k)], expected) << "tick " << k;
        TRgbFrame cell { 5, 4, {}, {} };
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                // Cells fill the sheet row by row, three across, and a sheet row is 15 pixels.
                // Tick 4 is in cell row 1, column 1, so its first pixel is at 4 * 15 + 5 = 65.
                const std::size_t at = std::size_t(k / 3 * 4 + y) * 15 + std::size_t(k % 3 * 5 + x);
                cell.Rgb.insert(cell.Rgb.end(), sheet.Rgb.begin() + std::ptrdiff_t(3 * at),
                    sheet.Rgb.begin() + std::ptrdiff_t(3 * at + 3));
                cell.Alpha.push_back(sheet.Alpha[at]);
            }
        EXPECT_EQ(cell, expected) << "sheet cell " << k;
    }
    // The last row's empty cell is see-through too.
    EXPECT_EQ(sheet.Alpha.back(), 0);
}

TEST_F(CharacterExport, ALoopThatComesBackOnlyAfterTooManyTicksAsksForTicks)
{
    CopySampleImages();
    // A strip 4 pixels wide cut into 2x2 frames makes two frames, hence a loop of 20,002 ms. That
    // shares no factor with the 75 ms tick, so as many ticks as milliseconds are needed.
    WriteFile("strip.bmp", Bmp24(4, 2, std::vector<TBgrPixel>(8, { 10, 20, 30 })));
    // Two frames of 10,001 ms: the loop is back at its start with a tick
    // only after 20,002 ticks.
    const std::vector<std::string> arguments { "--sprite", "strip.bmp", "--frame-size", "2x2", "--frame-ms", "10001",
        "--spell", "Shield", "--out", "out.gif" };
    const TProgramResult run = Run(arguments);
    EXPECT_EQ(run.ExitStatus, 2);
    EXPECT_EQ(run.Err,
        "spell-frames: the character's loop and the spell are back at their start together only after 20002 ticks; "
        "give --ticks (at most 10000)\n");
    EXPECT_FALSE(std::filesystem::exists("out.gif"));
    std::vector<std::string> given = arguments;
    // An explicit count removes the need for a whole loop, so the same arguments now succeed with
    // just three frames.
    given.insert(given.end(), { "--ticks", "3" });
    EXPECT_EQ(Run(given).ExitStatus, 0);
    EXPECT_EQ(ReadGif("out.gif").Frames.size(), 3u);
}

// Four 2 x 2 frames of 150 ms in a sheet with its data: tags "idle" (0 and
// 1) and "walk" (2 and 3, ping-pong).
void WriteTaggedSheet()
{
    // Blue is 30 times the frame's number, so the four frames differ: 0, 30, 60 and 90.
    std::vector<TBgrPixel> pixels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            pixels.push_back({ std::uint8_t(30 * (x / 2)), 80, 200 });
    WriteFile("knight.png", PngRgba(8, 2, pixels));
    std::string frames;
    // Each frame's x is twice its number, matching the 2-pixel steps in the picture, and its 150
    // ms span two ticks of 75 ms.
    for (int i = 0; i < 4; ++i)
        frames += (i ? "," : "") + std::string(R"({"frame":{"x":)") + std::to_string(2 * i)
            + R"(,"y":0,"w":2,"h":2},"duration":150})";
    const std::string data = R"({"frames":[)" + frames + R"(],"meta":{"frameTags":[
        {"name":"idle","from":0,"to":1,"direction":"forward"},{"name":"walk","from":2,"to":3,"direction":"pingpong"}]}})";
    WriteFile("knight.json", std::vector<std::uint8_t>(data.begin(), data.end()));
}

TEST_F(CharacterExport, DataInEitherFormCarriesTheCharactersTagsOverTheTicksThatShowThem)
{
    CopySampleImages();
    WriteTaggedSheet();
    for (const char* form : { "array", "hash" }) {
        const TProgramResult run = Run({ "--sprite", "knight.png", "--spell", "Shield", "--alone", "--out", "sheet.png",
            "--data", "sheet.json", "--data-format", form });
        ASSERT_EQ(run.ExitStatus, 0) << run.Err;
        const QJsonObject root = ReadJson("sheet.json");
        // A loop of 600 ms is 8 ticks: frames 0 0 1 1 2 2 3 3.
        if (std::string(form) == "hash") {
            ASSERT_TRUE(root["frames"].isObject());
            EXPECT_EQ(root["frames"].toObject().keys().size(), 8);
            // Without --columns the eight cells lie in one row, so the last starts at 7 * 2 = 14.
            EXPECT_EQ(root["frames"].toObject()["7"].toObject()["frame"].toObject()["x"].toInt(), 14);
        } else {
            ASSERT_EQ(root["frames"].toArray().size(), 8);
            EXPECT_EQ(root["frames"].toArray()[7].toObject()["filename"].toString(), "7");
        }
        EXPECT_EQ(root["meta"].toObject()["format"].toString(), "RGBA8888");
        const QJsonArray tags = root["meta"].toObject()["frameTags"].toArray();
        ASSERT_EQ(tags.size(), 3) << form;
        // Joins a tag's four fields into one string, so that one comparison covers them and a
        // failure prints the whole tag.
        const auto tag = [&](int I) {
            const QJsonObject t = tags[I].toObject();
            return t["name"].toString().toStdString() + " " + std::to_string(t["from"].toInt()) + "-"
                + std::to_string(t["to"].toInt()) + " " + t["direction"].toString().toStdString();
        };
        // The spell's own tag comes first and covers all ticks. The others count ticks, not sheet
        // frames: idle's frames 0 and 1 fill ticks 0 to 3. Walk is reported as forward although
        // the input says pingpong.
        EXPECT_EQ(tag(0), "Shield 0-7 forward");
        EXPECT_EQ(tag(1), "idle 0-3 forward");
        EXPECT_EQ(tag(2), "walk 4-7 forward");
        const QJsonObject animations = root["animations"].toObject();
        // Entries are the names of the exported frames, as strings, not numbers.
        EXPECT_EQ(animations["walk"].toArray(), QJsonArray({ "4", "5", "6", "7" }));
        EXPECT_EQ(animations["Shield"].toArray().size(), 8);
    }
    // --tag walk: the ping-pong of two frames, 300 ms: 4 ticks, all of them walk.
    const TProgramResult run = Run({ "--sprite", "knight.png", "--spell", "Shield", "--tag", "WALK", "--out", "walk.png",
        "--data", "walk.json" });
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    const QJsonArray tags = ReadJson("walk.json")["meta"].toObject()["frameTags"].toArray();
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[1].toObject()["name"].toString(), "walk");
    EXPECT_EQ(tags[1].toObject()["to"].toInt(), 3);
}

TEST_F(CharacterExport, MistakesAboutCharactersGiveOneLine)
{
    // The inputs must exist before the runs, so that each error is about the arguments or the
    // character and not about a file that cannot be opened.
    CopySampleImages();
    WriteTaggedSheet();
    WriteCharacterGif();
    // Err holds the message without the program's name and the line end, which the loop adds;
    // comparing the whole text also proves that nothing else was printed.
    const struct {
        std::vector<std::string> Arguments;
        std::string Err;
    } cases[] = {
        { { "--sprite", "knight.png", "--tag", "run" }, "no tag \"run\" in knight.png; its tags are idle, walk" },
        { { "--sprite", "hero.gif", "--tag", "run" }, "hero.gif has no tags, so no tag \"run\"" },
        { { "--frame-ms", "50" }, "--frame-ms is for a --frame-size sheet only" },
        { { "--frame-size", "3" }, "--frame-size takes a width and a height from 1 to 32768, as 32x48" },
        { { "--alone", "--fit" }, "--alone and --fit do not go together: --alone has no window to lay out" },
        { { "--sprite", "hero.gif", "--frame-size", "2x2" },
            "hero.gif: --frame-size cuts a BMP or PNG sheet, and this file is an animation" },
        { { "--sprite", "player.bmp", "--frame-size", "5x5" },
            "player.bmp: a sheet of 32 x 40 pixels is not a whole number of 5 x 5 frames" },
    };
    for (const auto& c : cases) {
        // Every case starts from a valid spell and output, and its own arguments add the mistake.
        // All name the same out.gif, so one check after the loop shows that no failed run left a
        // file.
        std::vector<std::string> arguments { "--spell", "Shield", "--out", "out.gif" };
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        const TProgramResult run = Run(arguments);
        EXPECT_EQ(run.ExitStatus, 2);
        EXPECT_EQ(run.Err, "spell-frames: " + c.Err + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists("out.gif"));
}

} // namespace
