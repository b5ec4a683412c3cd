// What spell-frames writes, read back with decoders of its own: animated GIF
// and WebP against the PNG frames, their timing and looping, enlarged
// pixels, and outputs that cannot be made.
#include "AnimationFile.h"
#include "Form1Fixture.h"
#include "PngFile.h"
#include "RunProgram.h"
#include "SpellFramesRender.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs the spell-frames program as a child process in the current folder and decodes the files it
// leaves there. The reference for an animation or an enlarged image is a separate run that writes
// the same spell as single PNG frames, so the comparisons hold only if equal arguments give equal
// frames in every run. The failure tests check exit status, the error text and then the folder
// itself, where nothing but the two sample images may remain. Paths are relative, so the sample
// images must be in place before a render starts. The last test drives the renderer in process,
// because it has to change a file between construction and rendering.
class Export : public Form1Fixture {
protected:
    TProgramResult Run(const std::vector<std::string>& Arguments, const TProgramLimits& Limits = {})
    {
        return RunProgram(KESTRIN_SPELL_FRAMES, Arguments, std::filesystem::current_path(), Limits);
    }

    // The frames as PNG files, each read with Qt's reader.
    std::vector<TRgbFrame> PngFrames(const std::string& Spell, int Ticks, const std::vector<std::string>& Extra = {})
    {
        // Clears the frames of an earlier call. ScaleThreeGivesExactBlocksInEveryFormat calls this
        // twice, and a second run that wrote nothing would otherwise be judged by the first run's
        // files.
        std::filesystem::remove_all("png");
        std::vector<std::string> arguments { "--spell", Spell, "--ticks", std::to_string(Ticks), "--frames", "png" };
        arguments.insert(arguments.end(), Extra.begin(), Extra.end());
        const TProgramResult run = Run(arguments);
        // An EXPECT, because gtest's ASSERT macros return without a value and so cannot stand in a
        // function that returns one.
        EXPECT_EQ(run.ExitStatus, 0) << run.Err;
        std::vector<TRgbFrame> frames;
        for (int tick = 1; tick <= Ticks; ++tick) {
            char name[32];
            // Frame files count from 1 with at least four digits, so tick 3 is png/frame-0003.png,
            // while the returned vector counts from 0 and holds it at index 2.
            std::snprintf(name, sizeof name, "png/frame-%04d.png", tick);
            frames.push_back(ReadPng(name));
        }
        return frames;
    }

    // Files in the folder besides the sample images and the test's logs.
    static std::vector<std::string> StrayFiles()
    {
        std::vector<std::string> stray;
        // The listing does not descend, so a folder left behind counts as one entry under its own
        // name. The iteration order is unspecified, which does no harm while callers expect an
        // empty list.
        for (const auto& entry : std::filesystem::directory_iterator("."))
            if (const std::string name = entry.path().filename().string(); name != "player.bmp" && name != "tile.bmp")
                stray.push_back(name);
        return stray;
    }
};

class WebpOfEverySpell : public Export, public testing::WithParamInterface<const char*> {};

TEST_P(WebpOfEverySpell, EqualsThePngFramesAndLoopsAt75Ms)
{
    CopySampleImages();
    const std::vector<TRgbFrame> png = PngFrames(GetParam(), 9);
    const TProgramResult run = Run({ "--spell", GetParam(), "--ticks", "9", "--out", "anim.webp" });
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    // An empty error stream also means that a run as short as nine ticks shows no progress text.
    EXPECT_EQ(run.Err, "");
    const TAnimation webp = ReadWebp("anim.webp");
    ASSERT_TRUE(webp.Read);
    EXPECT_EQ(webp.LoopCount, 0) << "not looping forever";
    // Stops the test here if the counts differ, since the loop below indexes both vectors with the
    // same i.
    ASSERT_EQ(webp.Frames.size(), png.size()) << "every tick is a frame, even one equal to the last";
    for (std::size_t i = 0; i < png.size(); ++i)
        EXPECT_TRUE(webp.Frames[i] == png[i]) << GetParam() << ", frame " << i;
    // WebP stores delays in milliseconds, so each tick keeps its exact 75 ms.
    EXPECT_EQ(webp.DelaysMs, std::vector<int>(9, 75));
}

INSTANTIATE_TEST_SUITE_P(Spells, WebpOfEverySpell, testing::Values("Shield", "HolyFire", "Stone", "Strength", "Healing"));

TEST_F(Export, GifOfFewColoursEqualsThePngFramesAt80And70Ms)
{
    CopySampleImages();
    for (const char* spell : { "Shield", "Stone", "Strength" }) {
        const std::vector<TRgbFrame> png = PngFrames(spell, 7);
        // The upper-case ending is deliberate: the format must be recognised whatever the case of
        // the extension.
        const TProgramResult run = Run({ "--spell", spell, "--ticks", "7", "--out", "anim.GIF" });
        ASSERT_EQ(run.ExitStatus, 0) << run.Err;
        EXPECT_EQ(run.Err, "") << "no frame lost colours";
        const TAnimation gif = ReadGif("anim.GIF");
        ASSERT_TRUE(gif.Read);
        EXPECT_EQ(gif.LoopCount, 0) << "not looping forever";
        ASSERT_EQ(gif.Frames.size(), png.size());
        for (std::size_t i = 0; i < png.size(); ++i)
            EXPECT_TRUE(gif.Frames[i] == png[i]) << spell << ", frame " << i;
        // GIF counts delays in hundredths of a second, so 75 ms cannot be stored. Alternating 80
        // and 70 makes each pair 150 ms, the same as two ticks. The seven delays add up to 530 ms
        // against an exact 525, so the drift stays within 5 ms.
        EXPECT_EQ(gif.DelaysMs, (std::vector<int> { 80, 70, 80, 70, 80, 70, 80 }));
    }
}

TEST_F(Export, GifOfManyColoursIsWithinTheQuantisersErrorAndSaysSo)
{
    CopySampleImages();
    const std::vector<TRgbFrame> png = PngFrames("Healing", 6);
    const TProgramResult run = Run({ "--spell", "Healing", "--ticks", "6", "--out", "anim.gif" });
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    // The whole text is compared, so the notice must come once for the file, with its counts, and
    // not once per frame.
    EXPECT_EQ(run.Err, "spell-frames: 6 of 6 frames had more than 256 colours and were reduced to 256 in the GIF\n");
    const TAnimation gif = ReadGif("anim.gif");
    ASSERT_EQ(gif.Frames.size(), png.size());
    // giflib's median cut works on 5 bits a channel: each colour lands in a
    // box of colours that it stands in for.
    for (std::size_t i = 0; i < png.size(); ++i) {
        // Both measures start again for each frame, so one bad frame cannot hide behind the
        // average of the others.
        long total = 0;
        int worst = 0;
        // Runs over channel values and not pixels: the mean below is the error per channel.
        for (std::size_t b = 0; b < png[i].Rgb.size(); ++b) {
            const int error = std::abs(int(gif.Frames[i].Rgb[b]) - int(png[i].Rgb[b]));
            total += error;
            worst = std::max(worst, error);
        }
        // Five bits a channel leave steps of 8 levels, so a mean error below 6 is less than one
        // step. The bound of 96 on the worst channel leaves room for rare colours that share a
        // wide box.
        EXPECT_LT(double(total) / double(png[i].Rgb.size()), 6.0) << "frame " << i;
        EXPECT_LE(worst, 96) << "frame " << i;
    }
}

bool IsEnlarged(const TRgbFrame& Big, const TRgbFrame& Small, int Scale)
{
    // The comparison is exact, so smoothing between neighbouring pixels or a shift by one pixel
    // makes the frames differ.
    return Big == Enlarged(Small, Scale);
}

TEST_F(Export, ScaleThreeGivesExactBlocksInEveryFormat)
{
    CopySampleImages();
    const std::vector<TRgbFrame> plain = PngFrames("Strength", 4);
    // This call deletes and rewrites the same png folder, which is fine because the plain frames
    // are already decoded in memory.
    const std::vector<TRgbFrame> scaled = PngFrames("Strength", 4, { "--scale", "3" });
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(IsEnlarged(scaled[std::size_t(i)], plain[std::size_t(i)], 3)) << "PNG frame " << i;

    ASSERT_EQ(Run({ "--spell", "Strength", "--ticks", "4", "--scale", "3", "--out", "sheet.png" }).ExitStatus, 0);
    const TRgbFrame sheet = ReadPng("sheet.png");
    // The four frames stand in one row. With the sample's 32 x 40 frames at scale 3 the sheet is 4
    // * 3 * 32 = 384 wide and 3 * 40 = 120 high.
    ASSERT_EQ(sheet.Width, 4 * 3 * plain[0].Width);
    ASSERT_EQ(sheet.Height, 3 * plain[0].Height);

    for (const char* file : { "anim.gif", "anim.webp" }) {
        ASSERT_EQ(Run({ "--spell", "Strength", "--ticks", "4", "--scale", "3", "--out", file }).ExitStatus, 0);
        const TAnimation animation = std::string(file).ends_with(".gif") ? ReadGif(file) : ReadWebp(file);
        ASSERT_EQ(animation.Frames.size(), 4u) << file;
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(IsEnlarged(animation.Frames[std::size_t(i)], plain[std::size_t(i)], 3)) << file << " frame " << i;
    }
}

TEST_F(Export, ColumnsBeyondTheTicksAreCapped)
{
    CopySampleImages();
    // Five ticks fill only five columns of 32 pixels, so the sheet must be 160 wide. Taking 10000
    // columns literally would make it 320000 wide and nearly all empty.
    ASSERT_EQ(Run({ "--spell", "Stone", "--ticks", "5", "--columns", "10000", "--out", "sheet.png" }).ExitStatus, 0);
    const TRgbFrame sheet = ReadPng("sheet.png");
    EXPECT_EQ(sheet.Width, 5 * 32);
    EXPECT_EQ(sheet.Height, 40);
}

struct TBadExport {
    std::vector<std::string> Arguments;
    // A part of the expected error line, searched for anywhere in it, not the complete text.
    const char* Says;
};

class ExportErrors : public Export, public testing::WithParamInterface<TBadExport> {};

TEST_P(ExportErrors, OneLineStatusTwoAndNoFile)
{
    CopySampleImages();
    // A plain file where some of the table's paths need a folder: nothing can be created beneath
    // it, so those writes fail whatever the user's permissions.
    WriteFile("a-file", { 'x' });
    const TProgramResult run = Run(GetParam().Arguments);
    EXPECT_EQ(run.ExitStatus, 2);
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_NE(run.Err.find(GetParam().Says), std::string::npos) << run.Err;
    // Removes the test's own file first, so that whatever StrayFiles still finds was left by the
    // program.
    std::filesystem::remove("a-file");
    EXPECT_EQ(StrayFiles(), std::vector<std::string> {});
}

// The rows fall into groups: endings that are not supported, where only the last one counts
// (anim.gif.txt is no GIF), scales just outside 1 to 16 on either side, an option given twice, and
// targets beneath a plain file for each way of writing.
INSTANTIATE_TEST_SUITE_P(Table, ExportErrors,
    testing::Values(TBadExport { { "--spell", "Stone", "--out", "anim.jpg" }, "must end in .png" },
        TBadExport { { "--spell", "Stone", "--out", "anim" }, "must end in .png" },
        TBadExport { { "--spell", "Stone", "--out", "anim.gif.txt" }, "must end in .png" },
        TBadExport { { "--spell", "Stone", "--out", "x.png", "--scale", "0" }, "--scale takes a whole number from 1 to 16" },
        TBadExport { { "--spell", "Stone", "--out", "x.png", "--scale", "17" }, "--scale takes a whole number" },
        TBadExport { { "--spell", "Stone", "--out", "x.png", "--ticks", "3", "--ticks", "4" }, "--ticks is given twice" },
        TBadExport { { "--spell", "Stone", "--out", "a-file/x.gif" }, "cannot write a-file/x.gif" },
        TBadExport { { "--spell", "Stone", "--out", "a-file/x.webp" }, "cannot write a-file/x.webp" },
        TBadExport { { "--spell", "Stone", "--out", "a-file/x.png" }, "cannot write a-file/x.png" },
        TBadExport { { "--spell", "Stone", "--frames", "a-file/frames" }, "cannot make folder a-file/frames" }));

TEST_F(Export, SpellNamesInAnyCase)
{
    CopySampleImages();
    // Holy Fire is accepted with and without its space, in addition to any mix of upper and lower
    // case.
    for (const char* typed : { "healing", "HEALING", "holy fire", "Holy Fire", "holyfire", "sToNe" })
        EXPECT_EQ(Run({ "--spell", typed, "--ticks", "1", "--out", "x.png" }).ExitStatus, 0) << typed;
}

TEST_F(Export, VersionNamesTheProgram)
{
    const TProgramResult run = Run({ "--version" });
    EXPECT_EQ(run.ExitStatus, 0);
    // Compares all of standard output, so an extra line or a missing newline fails too.
    EXPECT_EQ(run.Out, "spell-frames 1.0.0.0\n");
}

TEST_F(Export, HelpListsTheFormatsAndTheScale)
{
    const TProgramResult run = Run({ "--help" });
    EXPECT_EQ(run.ExitStatus, 0);
    for (const char* text : { ".png", ".gif", ".webp", "--scale", "--version", "loop" })
        EXPECT_NE(run.Out.find(text), std::string::npos) << text;
}

// A write that fails part way (the file size limit stands in for a full
// disk): one line, status 2, and no file left, in every format.
class FailedWrite : public Export, public testing::WithParamInterface<const char*> {};

TEST_P(FailedWrite, LeavesNothingBehind)
{
    CopySampleImages();
    // Far more than one frame of any format, far less than the whole output.
    const TProgramResult run
        = Run({ "--spell", "Healing", "--ticks", "200", "--scale", "8", "--out", GetParam() }, { 0, 40 * 1024 });
    EXPECT_EQ(run.ExitStatus, 2) << GetParam();
    // Progress text ends in '\r' and not '\n', so it does not add to this count.
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    // A long render shows its progress first, on the same line, which the
    // error then overwrites: what stays on screen follows the last '\r'.
    const std::size_t lastReturn = run.Err.rfind('\r');
    const std::string shown = lastReturn == std::string::npos ? run.Err : run.Err.substr(lastReturn + 1);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the visible line begins with this text.
    EXPECT_EQ(shown.rfind("spell-frames: cannot write " + std::string(GetParam()) + ": ", 0), 0u) << run.Err;
    EXPECT_EQ(StrayFiles(), std::vector<std::string> {}) << GetParam();
}

// Tests are named by index because gtest allows only letters, digits and underscores in these
// names, and the file names contain a dot.
INSTANTIATE_TEST_SUITE_P(Formats, FailedWrite, testing::Values("sheet.png", "anim.gif", "anim.webp"),
    [](const testing::TestParamInfo<const char*>& Info) { return std::to_string(Info.index); });

TEST_F(Export, FramesThatCannotAllBeWrittenAreTakenAwayAgain)
{
    CopySampleImages();
    // The third frame's name is taken by a folder, so the third write fails.
    std::filesystem::create_directories("frames/frame-0003.png");
    // Frames 1 and 2 are written before the third fails, and it is those two that must be removed
    // again.
    const TProgramResult run = Run({ "--spell", "Shield", "--ticks", "6", "--frames", "frames" });
    EXPECT_EQ(run.ExitStatus, 2);
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_NE(run.Err.find("cannot write frames/frame-0003.png"), std::string::npos) << run.Err;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator("frames"))
        left.push_back(entry.path().filename().string());
    // The folder in the way must survive: cleaning up may remove only what this run wrote.
    EXPECT_EQ(left, std::vector<std::string> { "frame-0003.png" }) << "only what was there before";

    // A folder the export made itself goes too.
    std::filesystem::remove_all("frames");
    // With files limited to 1024 bytes a frame cannot be completed. The folder did not exist
    // before this run, so here it must disappear as well.
    const TProgramResult small = Run({ "--spell", "Shield", "--ticks", "6", "--frames", "made" }, { 0, 1024 });
    EXPECT_EQ(small.ExitStatus, 2) << small.Err;
    EXPECT_EQ(StrayFiles(), std::vector<std::string> {});
}

#if !defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves more address space than any limit would leave.
TEST_F(Export, ASheetThatCannotBeAllocatedIsAnErrorNotFrameFiles)
{
    CopySampleImages();
    // 8 columns of 128 x 160 over 1250 rows: 200 million pixels, 600 MB.
    const TProgramResult run = Run({ "--spell", "Stone", "--ticks", "10000", "--scale", "4", "--out", "sheet.png" },
        { 400ull << 20, 0 });
    EXPECT_EQ(run.ExitStatus, 2);
    // Running out of memory has to end the run with this message. Switching to single frame files
    // would leave entries that the next check finds.
    EXPECT_NE(run.Err.find("not enough memory"), std::string::npos) << run.Err;
    EXPECT_EQ(StrayFiles(), std::vector<std::string> {});
}
#endif

// The sprite vanishes, or changes, between the first load and the first
// tick's reload: an error, not an uncaught exception.
TEST_F(Export, ASpriteThatChangesBeforeTheFirstTickEndsTheRender)
{
    CopySampleImages();
    TSpellFramesOptions options;
    options.Spell = "Stone";
    options.Ticks = 2;
    for (bool vanish : { true, false }) {
        // The first pass deletes the sprite, so each pass puts it back. Overwriting is needed
        // because in the first pass the copy from CopySampleImages is still there.
        std::filesystem::copy_file(std::filesystem::path(KESTRIN_ASSETS_DIR) / "player.bmp", "player.bmp",
            std::filesystem::copy_options::overwrite_existing);
        // The renderer must be constructed while the sprite is still good. Changing the file
        // earlier would test the first load and not the reload.
        TSpellRenderer renderer(options);
        if (vanish)
            std::filesystem::remove("player.bmp");
        else
            WriteFile("player.bmp", Bmp24(3, 3, std::vector<TBgrPixel>(9, { 1, 2, 3 })));
        const auto sink = MakeWebpSink("anim.webp");
        try {
            renderer.Render(*sink, nullptr);
            // Reached only if Render returns normally, which would mean that the change went
            // unnoticed.
            ADD_FAILURE() << "rendered on";
        } catch (const ERenderFailed& failure) {
            // In the second pass the new file is a valid 3 x 3 bitmap, so it is reported as
            // changed and not as unreadable.
            EXPECT_EQ(std::string(failure.what()),
                vanish ? "cannot open file player.bmp" : "player.bmp changed while it was being read");
        }
    }
}

} // namespace
