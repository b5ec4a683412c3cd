// spell-frames with a spells file: the five written as a file render the
// built-in five's frames to the byte, a spell's own ticks and looping, the
// sheet's JSON data read back, and a mistake in the file as one line.
#include "AnimationFile.h"
#include "Form1Fixture.h"
#include "RunProgram.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; binary mode keeps line ends as they are, which comparing PNG
// files needs. A file that cannot be opened reads as an empty string.
std::string Contents(const fs::path& File)
{
    std::ifstream in(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& File, const std::string& Text)
{
    WriteFile(File, std::vector<std::uint8_t>(Text.begin(), Text.end()));
}

// Runs the program in the test's folder, so that spells files written with WriteText are found by
// their plain names.
class SpellsFileExport : public Form1Fixture {
protected:
    TProgramResult Run(const std::vector<std::string>& Arguments)
    {
        return RunProgram(KESTRIN_SPELL_FRAMES, Arguments, fs::current_path());
    }
};

// The five, step for step, under names of their own.
const char* const TheFiveAsAFile = R"(
[[spell]]
name = "File Shield"
[[spell.step]]
effect = "cycle"

[[spell]]
name = "File Holy Fire"
[[spell.step]]
effect = "stir"
channel = "red"

[[spell]]
name = "File Stone"
[[spell.step]]
effect = "grey"

[[spell]]
name = "File Strength"
[[spell.step]]
effect = "invert"

[[spell]]
name = "File Healing"
[[spell.step]]
effect = "cycle"
[[spell.step]]
effect = "stir"
)";

// A spells file may not reuse a built-in name, hence the "File" in front. Over 600 ticks even one
// differing random draw would have spread into the frames.
TEST_F(SpellsFileExport, TheFiveWrittenInAFileRenderTheBuiltInFramesToTheByte)
{
    CopySampleImages();
    WriteText("five.toml", TheFiveAsAFile);
    for (const char* spell : { "Shield", "Holy Fire", "Stone", "Strength", "Healing" }) {
        const TProgramResult builtIn = Run({ "--spell", spell, "--ticks", "600", "--out", "built-in.png" });
        ASSERT_EQ(builtIn.ExitStatus, 0) << builtIn.Err;
        // "file " in small letters still finds "File Shield" and the others, as typed names match
        // in any case.
        const TProgramResult file = Run({ "--spells", "five.toml", "--spell", std::string("file ") + spell, "--ticks", "600",
            "--out", "file.png" });
        ASSERT_EQ(file.ExitStatus, 0) << file.Err;
        // Compared inside EXPECT_TRUE, so that a failure prints the spell and not the bytes of two
        // PNG files.
        EXPECT_TRUE(Contents("built-in.png") == Contents("file.png")) << spell;
    }
}

// No run here passes --spells: spells.toml is picked up because it lies in the sprite's folder.
TEST_F(SpellsFileExport, TheFileBesideTheSpriteIsFoundAndItsTicksAndLoopingHold)
{
    CopySampleImages();
    WriteText("spells.toml", R"(
[[spell]]
name = "Hit Flash"
ticks = 4
repeat = false
[[spell.step]]
effect = "tint"
colour = "#ffffff"
amount = [[0, 1.0], [3, 0.0]]

[[spell]]
name = "Pulse"
ticks = 3
[[spell.step]]
effect = "tint"
colour = "#00ff00"
amount = 0.5
)");
    // Without --ticks the length comes from the spell, here 4. The name is typed in capitals and
    // found all the same.
    const TProgramResult once = Run({ "--spell", "HIT FLASH", "--out", "flash.gif" });
    ASSERT_EQ(once.ExitStatus, 0) << once.Err;
    const TAnimation flash = ReadGif("flash.gif");
    EXPECT_EQ(flash.Frames.size(), 4u) << "the spell's own ticks";
    EXPECT_EQ(flash.LoopCount, -1) << "a spell without repeat plays once: no looping block";
    ASSERT_EQ(Run({ "--spell", "hit flash", "--out", "flash.webp" }).ExitStatus, 0);
    // The two formats put "play once" differently. A GIF says it by having no looping block, read
    // as -1, while an animated WebP always stores a count, where 1 is once and 0 is without end.
    EXPECT_EQ(ReadWebp("flash.webp").LoopCount, 1);
    // Five ticks are more than the spell's three, so the run goes on into the spell's second
    // round.
    ASSERT_EQ(Run({ "--spell", "pulse", "--ticks", "5", "--out", "pulse.webp" }).ExitStatus, 0);
    const TAnimation pulse = ReadWebp("pulse.webp");
    EXPECT_EQ(pulse.LoopCount, 0) << "with repeat it loops for ever";
    EXPECT_EQ(pulse.Frames.size(), 5u) << "--ticks over the spell's own";
}

TEST_F(SpellsFileExport, AMistakeInTheFileIsOneLineWithItsPlace)
{
    CopySampleImages();
    // The wrong value is on the fourth line. "effect = " takes nine characters, so its opening
    // quote is at column 10, as the message below must say.
    WriteText("spells.toml", "[[spell]]\nname = \"A\"\n[[spell.step]]\neffect = \"glow\"\n");
    const TProgramResult run = Run({ "--spell", "A", "--out", "x.png" });
    EXPECT_EQ(run.ExitStatus, 2);
    // The whole line is compared, with the list of effects in its order, so a new effect has to be
    // added here too.
    EXPECT_EQ(run.Err, "spell-frames: spells.toml:4:10: unknown effect 'glow' (the effects are cycle, stir, invert, "
                       "grey, tint, ramp, outline, dissolve, blink, swap, shadow, shake, hue)\n");
    EXPECT_FALSE(fs::exists("x.png"));
    // spells.toml still lies in the folder, but a file named with --spells is not replaced by it:
    // its absence is an error.
    const TProgramResult missing = Run({ "--spells", "none.toml", "--spell", "Stone", "--out", "x.png" });
    EXPECT_EQ(missing.Err, "spell-frames: cannot open file none.toml\n");
}

// Reads the sheet and its JSON back and checks one against the other, so the expected sizes come
// from the picture and not from constants.
TEST_F(SpellsFileExport, SheetDataCoversTheSheetExactly)
{
    CopySampleImages();
    const TProgramResult run = Run({ "--spell", "Holy Fire", "--ticks", "11", "--columns", "4", "--scale", "2",
        "--out", "sheet.png", "--data", "sheet.json" });
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    QFile file("sheet.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QImage sheet("sheet.png");
    const QJsonObject meta = root["meta"].toObject();
    EXPECT_EQ(meta["size"].toObject()["w"].toInt(), sheet.width());
    EXPECT_EQ(meta["size"].toObject()["h"].toInt(), sheet.height());
    EXPECT_EQ(meta["image"].toString(), "sheet.png");
    EXPECT_EQ(meta["format"].toString(), "RGB888") << "the sheet holds RGB";
    EXPECT_EQ(meta["scale"].toString(), "2");
    EXPECT_EQ(meta["app"].toString(), "spell-frames");
    const QJsonArray tags = meta["frameTags"].toArray();
    ASSERT_EQ(tags.size(), 1);
    EXPECT_EQ(tags[0].toObject()["name"].toString(), "Holy Fire");
    EXPECT_EQ(tags[0].toObject()["from"].toInt(), 0);
    // "to" is the last frame itself and not one past it: 11 frames run from 0 to 10.
    EXPECT_EQ(tags[0].toObject()["to"].toInt(), 10);
    EXPECT_EQ(tags[0].toObject()["direction"].toString(), "forward");

    // Every pixel of the sheet's frame cells in exactly one frame, each
    // frame in tick order, 75 ms, the frame's whole size untrimmed.
    const QJsonArray frames = root["frames"].toArray();
    ASSERT_EQ(frames.size(), 11);
    // One counter for each pixel of the sheet. Every frame adds 1 over its rectangle; a 0 later
    // means a gap and a 2 an overlap.
    std::vector<int> covered(std::size_t(sheet.width()) * std::size_t(sheet.height()), 0);
    for (int i = 0; i < frames.size(); ++i) {
        const QJsonObject frame = frames[i].toObject();
        EXPECT_EQ(frame["filename"].toString(), QString::number(i)) << "the names engines look frames up by";
        EXPECT_EQ(frame["duration"].toInt(), 75);
        EXPECT_FALSE(frame["rotated"].toBool());
        EXPECT_FALSE(frame["trimmed"].toBool());
        const QJsonObject r = frame["frame"].toObject(), source = frame["spriteSourceSize"].toObject();
        EXPECT_EQ(source["x"].toInt(), 0);
        EXPECT_EQ(source["w"].toInt(), r["w"].toInt());
        EXPECT_EQ(frame["sourceSize"].toObject()["h"].toInt(), r["h"].toInt());
        // Frame 5 is in column 5 % 4 = 1, so it starts one frame width from the left.
        EXPECT_EQ(r["x"].toInt(), i % 4 * r["w"].toInt()) << "tick order, 4 to a row";
        for (int y = r["y"].toInt(); y < r["y"].toInt() + r["h"].toInt(); ++y)
            for (int x = r["x"].toInt(); x < r["x"].toInt() + r["w"].toInt(); ++x) {
                // Must come before the increment: a rectangle reaching outside would otherwise
                // write past the end of covered.
                ASSERT_TRUE(x < sheet.width() && y < sheet.height()) << "frame " << i << " leaves the sheet";
                ++covered[std::size_t(y) * std::size_t(sheet.width()) + std::size_t(x)];
            }
    }
    // Three rows of four cells: the last row's one empty cell stays white.
    const int cellW = frames[0].toObject()["frame"].toObject()["w"].toInt();
    const int cellH = frames[0].toObject()["frame"].toObject()["h"].toInt();
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) {
            // Eleven frames fill cells 0 to 10 of twelve. The one left is column 3 of row 2,
            // counted from 0, and no frame may claim it.
            const bool emptyCell = y >= 2 * cellH && x >= 3 * cellW;
            ASSERT_EQ(covered[std::size_t(y) * std::size_t(sheet.width()) + std::size_t(x)], emptyCell ? 0 : 1)
                << x << "," << y;
        }
    // A GIF has no cells to describe, so --data with it is refused with the status of the other
    // mistakes.
    EXPECT_EQ(Run({ "--spell", "Stone", "--out", "a.gif", "--data", "a.json" }).ExitStatus, 2) << "--data without a sheet";
}

} // namespace
