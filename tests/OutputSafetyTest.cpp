// spell-frames never loses a user's file: an output that is an input is
// refused, a frames folder changes all or nothing, an interrupted render
// leaves nothing, and file names are taken as the bytes they are.
#include "Form1Fixture.h"
#include "FrameSink.h"
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& File)
{
    std::ifstream in(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below Folder (names relative to it) with its bytes.
std::map<std::string, std::string> Tree(const fs::path& Folder)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(Folder))
        tree[fs::relative(entry.path(), Folder).string()] = entry.is_regular_file() ? Contents(entry.path()) : "/";
    return tree;
}

class OutputSafety : public Form1Fixture {
protected:
    TProgramResult Run(const std::vector<std::string>& Arguments, const TProgramLimits& Limits = {})
    {
        return RunProgram(KESTRIN_SPELL_FRAMES, Arguments, fs::current_path(), Limits);
    }

    static void ExpectOneLineAndStatusTwo(const TProgramResult& Run, const std::string& Says)
    {
        EXPECT_EQ(Run.ExitStatus, 2) << Run.Err;
        EXPECT_EQ(std::count(Run.Err.begin(), Run.Err.end(), '\n'), 1) << Run.Err;
        EXPECT_NE(Run.Err.find(Says), std::string::npos) << Run.Err;
    }
};

struct TClash {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* Says;
};

class OutputOverAnInput : public OutputSafety, public testing::WithParamInterface<TClash> {};

// The sprite is a BMP named hero.png (the format is told by the bytes), so
// that it is a valid --out name. A frames folder takes away an earlier
// run's frames, so a sprite named as any frame in it is refused too.
TEST_P(OutputOverAnInput, IsRefusedAndNothingIsWritten)
{
    CopySampleImages();
    fs::copy_file("player.bmp", "hero.png");
    fs::create_hard_link("hero.png", "link.png");
    fs::create_directories("art");
    fs::copy_file("player.bmp", "art/frame-0001.png");
    fs::copy_file("tile.bmp", "floor.png");
    fs::copy_file("player.bmp", "frame-0009.png");
    const auto before = Tree(".");
    const TProgramResult run = Run(GetParam().Arguments);
    ExpectOneLineAndStatusTwo(run, GetParam().Says);
    EXPECT_EQ(Tree("."), before) << "a file was written or removed";
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputOverAnInput,
    testing::Values(TClash { "SamePath", { "--sprite", "hero.png", "--spell", "Shield", "--out", "hero.png" },
                        "--out hero.png would replace the sprite hero.png" },
        TClash { "DotSlashSpelling", { "--sprite", "hero.png", "--spell", "Shield", "--out", "./art/../hero.png" },
            "would replace the sprite" },
        TClash { "HardLink", { "--sprite", "hero.png", "--spell", "Shield", "--out", "link.png" },
            "--out link.png would replace the sprite hero.png" },
        TClash { "TheTile", { "--tile", "floor.png", "--spell", "Shield", "--out", "floor.png" },
            "would replace the tile floor.png" },
        TClash { "FramesOverTheSprite",
            { "--sprite", "art/frame-0001.png", "--spell", "Shield", "--ticks", "3", "--frames", "art" },
            "--frames art would replace the sprite art/frame-0001.png" },
        TClash { "FramesOverALaterFrameName",
            { "--sprite", "frame-0009.png", "--spell", "Shield", "--ticks", "3", "--frames", "." },
            "--frames . would replace the sprite frame-0009.png" }),
    [](const testing::TestParamInfo<TClash>& Info) { return Info.param.Name; });

TEST_F(OutputSafety, FrameNamesHaveTheDigitsTheLastTickNeeds)
{
    EXPECT_EQ(FrameFileName(1, 12), "frame-0001.png");
    EXPECT_EQ(FrameFileName(9999, 9999), "frame-9999.png");
    EXPECT_EQ(FrameFileName(1, 10000), "frame-00001.png");
    EXPECT_EQ(FrameFileName(10000, 10000), "frame-10000.png");
    for (const char* name : { "frame-0001.png", "frame-00001.png", "frame-1.png" })
        EXPECT_TRUE(IsFrameFileName(name)) << name;
    for (const char* name : { "frame-.png", "frame-0001.PNG", "frame-00a1.png", "my-frame-0001.png", "frame-0001.png~" })
        EXPECT_FALSE(IsFrameFileName(name)) << name;
}

TEST_F(OutputSafety, ASecondShorterRunLeavesExactlyItsOwnFrames)
{
    CopySampleImages();
    fs::create_directories("frames");
    WriteFile("frames/notes.txt", { 'k', 'e', 'e', 'p' });
    ASSERT_EQ(Run({ "--spell", "Shield", "--ticks", "5", "--frames", "frames" }).ExitStatus, 0);
    const TProgramResult run = Run({ "--spell", "Stone", "--ticks", "2", "--frames", "frames" });
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Tree("frames"))
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string> { "frame-0001.png", "frame-0002.png", "notes.txt" }));
    EXPECT_EQ(Contents("frames/notes.txt"), "keep");
}

TEST_F(OutputSafety, AFailedFramesRunKeepsTheEarlierFramesIntact)
{
    CopySampleImages();
    ASSERT_EQ(Run({ "--spell", "Shield", "--ticks", "3", "--frames", "frames" }).ExitStatus, 0);
    // Frame 4's name is taken by a folder: the run fails at frame 4.
    fs::create_directories("frames/frame-0004.png");
    const auto before = Tree("frames");
    const TProgramResult run = Run({ "--spell", "Stone", "--ticks", "6", "--frames", "frames" });
    ExpectOneLineAndStatusTwo(run, "cannot write frames/frame-0004.png");
    EXPECT_EQ(Tree("frames"), before) << "the earlier run's frames changed";
}

TEST_F(OutputSafety, AFailedRunTakesAwayEveryFolderItMade)
{
    CopySampleImages();
    fs::create_directories("a");
    const TProgramResult run = Run({ "--spell", "Shield", "--ticks", "6", "--frames", "a/b/c" }, { 0, 1024 });
    EXPECT_EQ(run.ExitStatus, 2) << run.Err;
    EXPECT_EQ(Tree("a"), (std::map<std::string, std::string> {})) << "a folder the run made is left";
}

// A small file system of its own that fills up during the second run.
TEST_F(OutputSafety, AFullFileSystemKeepsTheEarlierFramesIntact)
{
    CopySampleImages();
    fs::create_directories("small");
    if (::mount("tmpfs", "small", "tmpfs", 0, "size=96k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (not root?)";
    struct TUnmount {
        ~TUnmount() { ::umount2("small", MNT_DETACH); }
    } unmount;
    ASSERT_EQ(Run({ "--spell", "Shield", "--ticks", "3", "--frames", "small/frames" }).ExitStatus, 0);
    const auto before = Tree("small");
    const TProgramResult run = Run({ "--spell", "Healing", "--ticks", "60", "--scale", "4", "--frames", "small/frames" });
    ExpectOneLineAndStatusTwo(run, "No space left on device");
    EXPECT_EQ(Tree("small"), before) << "the earlier run's frames changed";
}

struct TInterruptCase {
    const char* Out;
    int Signal;
};

class InterruptedRender : public OutputSafety, public testing::WithParamInterface<TInterruptCase> {};

TEST_P(InterruptedRender, LeavesNoFileAndEndsByTheSignal)
{
    CopySampleImages();
    const auto before = Tree(".");
    // Long enough (several seconds) that the signal comes in the middle.
    const std::string out = GetParam().Out;
    const bool frames = out.find('.') == std::string::npos;
    const TProgramResult run = Run({ "--spell", "Healing", "--ticks", "10000", "--scale", "2", frames ? "--frames" : "--out", out },
        { 0, 0, false, GetParam().Signal, 700 });
    EXPECT_EQ(run.Signal, GetParam().Signal) << "status " << run.ExitStatus << ": " << run.Err;
    EXPECT_EQ(Tree("."), before) << "a file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRender,
    testing::Values(TInterruptCase { "anim.gif", SIGINT }, TInterruptCase { "anim.webp", SIGINT },
        TInterruptCase { "anim.webp", SIGTERM }, TInterruptCase { "sheet.png", SIGHUP },
        TInterruptCase { "frames", SIGINT }),
    [](const testing::TestParamInfo<TInterruptCase>& Info) { return std::to_string(Info.index); });

TEST_F(OutputSafety, FileNamesAreTheBytesGiven)
{
    CopySampleImages();
    const std::string sprite = "h\xe9ro.bmp", out = "h\xe9ro-\xff.gif";
    fs::copy_file("player.bmp", sprite);
    const TProgramResult run = Run({ "--sprite", sprite, "--spell", "Shield", "--ticks", "3", "--out", out });
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_TRUE(fs::exists(out)) << "not written under the name given";
    EXPECT_EQ(Tree(".").size(), 4u) << "written under another name too";
    const TProgramResult missing = Run({ "--sprite", "n\xe9ro.bmp", "--spell", "Shield", "--out", out });
    EXPECT_EQ(missing.Err, "spell-frames: cannot open file n\\xe9ro.bmp\n");
}

TEST_F(OutputSafety, AnOutputNameOf255BytesWorks)
{
    CopySampleImages();
    for (const char* extension : { ".png", ".gif", ".webp" }) {
        const std::string out = std::string(255 - std::string(extension).size(), 'n') + extension;
        const TProgramResult run = Run({ "--spell", "Shield", "--ticks", "2", "--out", out });
        EXPECT_EQ(run.ExitStatus, 0) << run.Err;
        EXPECT_TRUE(fs::exists(out)) << extension;
    }
}

TEST_F(OutputSafety, ProgressGoesOnlyToATerminal)
{
    CopySampleImages();
    // A render of several seconds, its standard error a file.
    const TProgramResult run = Run({ "--spell", "Strength", "--ticks", "10000", "--scale", "2", "--out", "anim.webp" });
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Err, "") << "progress written to a file";
}

TEST_F(OutputSafety, HelpAndVersionThatCannotBeWrittenFail)
{
    for (const char* option : { "--help", "--version" }) {
        const TProgramResult run = Run({ option }, { 0, 0, true });
        EXPECT_EQ(run.ExitStatus, 2) << option;
        EXPECT_NE(run.Err.find("cannot write to standard output"), std::string::npos) << run.Err;
    }
}

} // namespace
