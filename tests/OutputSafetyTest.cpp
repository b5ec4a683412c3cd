// spell-frames never loses a user's file: an output that is an input is
// refused, a frames folder changes all or nothing, an interrupted render
// leaves nothing, and file names are taken as the bytes they are.
#include "Form1Fixture.h"
#include "BmpFile.h"
#include "FrameSink.h"
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/mount.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

namespace fs = std::filesystem;

// Reads the bytes as they are, without any change of line ends. A file that cannot be opened gives
// an empty string, just as an empty file does.
std::string Contents(const fs::path& File)
{
    std::ifstream in(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below Folder (names relative to it) with its bytes.
std::map<std::string, std::string> Tree(const fs::path& Folder)
{
    // The map keeps the names sorted, so tests can compare them with a plain list in alphabetical
    // order.
    std::map<std::string, std::string> tree;
    // Folders go in as well, with "/" in place of bytes, so a folder made or removed shows as a
    // difference too.
    for (const auto& entry : fs::recursive_directory_iterator(Folder))
        tree[fs::relative(entry.path(), Folder).string()] = entry.is_regular_file() ? Contents(entry.path()) : "/";
    return tree;
}

// Runs the real program as a process of its own in the current folder, so a relative name means
// the same file in the arguments and in the test's own checks.
class OutputSafety : public Form1Fixture {
protected:
    TProgramResult Run(const std::vector<std::string>& Arguments, const TProgramLimits& Limits = {})
    {
        return RunProgram(KESTRIN_SPELL_FRAMES, Arguments, fs::current_path(), Limits);
    }

    // The form each refusal or failure must take: status 2 and exactly one line on standard error,
    // counted by its line end, with Says somewhere in it.
    static void ExpectOneLineAndStatusTwo(const TProgramResult& Run, const std::string& Says)
    {
        EXPECT_EQ(Run.ExitStatus, 2) << Run.Err;
        EXPECT_EQ(std::count(Run.Err.begin(), Run.Err.end(), '\n'), 1) << Run.Err;
        EXPECT_NE(Run.Err.find(Says), std::string::npos) << Run.Err;
    }
};

// Name becomes part of the test's name, so it may hold only letters, digits and underscores. Says
// is a part of the expected message, not always the whole.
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
    // A hard link is the same file under a second name, which a comparison of the paths alone
    // would miss.
    fs::create_hard_link("hero.png", "link.png");
    // The folder must exist for ./art/../hero.png to lead to the sprite, since the system looks up
    // art before it goes back.
    fs::create_directories("art");
    fs::copy_file("player.bmp", "art/frame-0001.png");
    fs::copy_file("tile.bmp", "floor.png");
    fs::copy_file("player.bmp", "frame-0009.png");
    // Taken after all the inputs are in place, so the comparison at the end covers their names and
    // bytes alike.
    const auto before = Tree(".");
    const TProgramResult run = Run(GetParam().Arguments);
    ExpectOneLineAndStatusTwo(run, GetParam().Says);
    EXPECT_EQ(Tree("."), before) << "a file was written or removed";
}

// With 3 ticks the run would write frames 1 to 3, so the sprite frame-0009.png is endangered only
// by the clearing away of earlier frames.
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

// One output over another is refused as an output over an input is.
TEST_F(OutputSafety, DataOverTheSheetIsRefusedInEverySpelling)
{
    CopySampleImages();
    fs::create_directories("art");
    // The old bytes would show at once if the sheet were opened for writing before the refusal.
    WriteFile("sheet.png", { 'o', 'l', 'd' });
    fs::create_hard_link("sheet.png", "link.png");
    const auto before = Tree(".");
    // In the last pair the file does not exist yet, so there is no file on disk to compare and the
    // clash has to be seen from the names.
    for (const auto& [out, data] : { std::pair { "sheet.png", "sheet.png" }, std::pair { "sheet.png", "./art/../sheet.png" },
             std::pair { "sheet.png", "link.png" }, std::pair { "new.png", "new.png" } }) {
        const TProgramResult run = Run({ "--spell", "Shield", "--out", out, "--data", data });
        // The message repeats both names as they were typed, not in a resolved form.
        ExpectOneLineAndStatusTwo(run, std::string("--data ") + data + " is the same file as --out " + out);
    }
    EXPECT_EQ(Tree("."), before) << "a file was written or removed";
}

// The data a sheet sprite is read with is an input like the sprite.
TEST_F(OutputSafety, DataOverTheSheetsOwnDataIsRefused)
{
    CopySampleImages();
    fs::copy_file(fs::path(KESTRIN_ASSETS_DIR) / "walker.png", "walker.png");
    fs::copy_file(fs::path(KESTRIN_ASSETS_DIR) / "walker.json", "walker.json");
    const auto before = Tree(".");
    // The arguments name walker.json only as an output; that it is an input too follows from the
    // sprite being a sheet.
    const TProgramResult run
        = Run({ "--sprite", "walker.png", "--spell", "Shield", "--ticks", "2", "--out", "out.png", "--data", "walker.json" });
    ExpectOneLineAndStatusTwo(run, "--data walker.json would replace the sheet data walker.json");
    EXPECT_EQ(Tree("."), before) << "a file was written or removed";
}

// Alone, the frames have no floor: no tile is read.
TEST_F(OutputSafety, AloneNeedsNoTile)
{
    CopySampleImages();
    // With the tile gone, a run that still wanted it would have nothing to read.
    fs::remove("tile.bmp");
    const TProgramResult run = Run({ "--spell", "Shield", "--ticks", "2", "--alone", "--out", "alone.png" });
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_TRUE(fs::exists("alone.png"));
}

// Each output is made ready before the first tick: one that cannot be
// written stops the run at once, with nothing written.
TEST_F(OutputSafety, AnOutputThatCannotBeWrittenIsRefusedBeforeTheRender)
{
    CopySampleImages();
    WriteFile("sheet.png", { 'o', 'l', 'd' });
    // The folders hold names that the runs want for files, and they must still be there
    // afterwards.
    fs::create_directories("d.json");
    fs::create_directories("anim.gif");
    const auto before = Tree(".");
    // Here the sheet could be written and only the data cannot, so the sheet's old bytes show
    // whether both outputs are checked before either is touched.
    ExpectOneLineAndStatusTwo(Run({ "--spell", "Shield", "--out", "sheet.png", "--data", "d.json" }),
        "cannot write d.json: it is a folder");
    ExpectOneLineAndStatusTwo(Run({ "--spell", "Shield", "--out", "anim.gif" }), "cannot write anim.gif: it is a folder");
    // Missing folders are not made for --out or --data, unlike those for --frames.
    ExpectOneLineAndStatusTwo(Run({ "--spell", "Shield", "--out", "no/such/sheet.png", "--data", "d2.json" }),
        "cannot write no/such/sheet.png");
    ExpectOneLineAndStatusTwo(Run({ "--spell", "Shield", "--out", "sheet.png", "--data", "no/such/d.json" }),
        "cannot write no/such/d.json");
    // One comparison after all the runs is enough, since each of them must leave everything as it
    // found it.
    EXPECT_EQ(Tree("."), before) << "a file was written or removed";
}

// When the data cannot take its name at the end, the sheet's name holds
// what it held before. The data's name turns into a folder while the
// render runs, between its check and its commit.
TEST_F(OutputSafety, TheSheetIsPutBackWhenItsDataCannotTakeItsName)
{
    CopySampleImages();
    WriteFile("sheet.png", { 'o', 'l', 'd' });
    // The program is started by hand and not through Run, because the test has to change the
    // folder while the render is going on. 3000 ticks at double size leave time for that.
    const std::vector<std::string> arguments { KESTRIN_SPELL_FRAMES, "--spell", "Healing", "--ticks", "3000", "--scale",
        "2", "--out", "sheet.png", "--data", "d.json" };
    // The pointers lead into the strings of arguments, which must stay unchanged until the process
    // has started. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard error goes into the pipe, so that its message can be read below.
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errors[1]);
    // The data's hidden file is there before the first tick.
    const auto dataReady = [] {
        // A search from the end limited to position 0 finds the text only at the start of the
        // name, so this is a test for the prefix.
        for (const auto& entry : fs::directory_iterator("."))
            if (entry.path().filename().string().rfind(".d.json.", 0) == 0)
                return true;
        return false;
    };
    // Waits in steps of a millisecond, 5000 at most. If the file never comes the check below
    // fails, but the test goes on so that the child is still read out and waited for.
    for (int i = 0; i < 5000 && !dataReady(); ++i)
        ::usleep(1000);
    EXPECT_TRUE(dataReady());
    // A file cannot be renamed over a folder, and with another folder inside, this one cannot be
    // removed as empty either.
    fs::create_directories("d.json/inside");
    std::string err;
    char buffer[512];
    // The read ends only when no writing end is open: the child's closes as it exits, and the
    // test's own copy had to be closed beforehand or this loop would wait for ever.
    for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, std::size_t(n));
    ::close(errors[0]);
    // Waiting comes after the pipe is emptied. The other way round, a child blocked on a full pipe
    // would never end.
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << err;
    EXPECT_NE(err.find("cannot write d.json: it is a folder"), std::string::npos) << err;
    EXPECT_TRUE(Contents("sheet.png") == "old") << "the sheet stands without its data";
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Tree("."))
        names.push_back(name);
    // Besides the two sample images, only the old sheet and the folder made by the test may
    // remain; a hidden file for either output would show here.
    EXPECT_EQ(names, (std::vector<std::string> { "d.json", "d.json/inside", "player.bmp", "sheet.png", "tile.bmp" }))
        << "a temporary file was left";
}

// The widths are those of two pictures the test writes itself, a sprite 40 high and a tile 2 high.
// Name and Says serve as in TClash.
struct TTooLarge {
    const char* Name;
    int SpriteWidth, TileWidth;
    std::vector<std::string> Arguments;
    const char* Says;
};

class OutputBeyondItsFormat : public OutputSafety, public testing::WithParamInterface<TTooLarge> {};

// Refused from the sizes before the first tick, never written with its
// sizes cut short.
TEST_P(OutputBeyondItsFormat, IsRefusedInOneLine)
{
    const TTooLarge& c = GetParam();
    // Only the sizes matter here, so both pictures are a single colour.
    WriteFile("wide.bmp", Bmp24(c.SpriteWidth, 40, std::vector<TBgrPixel>(std::size_t(c.SpriteWidth) * 40, { 0, 0, 200 })));
    WriteFile("floor.bmp", Bmp24(c.TileWidth, 2, std::vector<TBgrPixel>(std::size_t(c.TileWidth) * 2, { 90, 120, 150 })));
    std::vector<std::string> arguments { "--sprite", "wide.bmp", "--tile", "floor.bmp", "--spell", "Shield" };
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    const auto before = Tree(".");
    ExpectOneLineAndStatusTwo(Run(arguments), c.Says);
    EXPECT_EQ(Tree("."), before) << "a file was written or removed";
}

// 4100 * 16 is 65600, just over the GIF's 65535, and 1100 * 16 is 17600, over WebP's 16383; the
// height is 40 * 16 = 640. For the fitted window, six tiles of 6000 put the names at 16 + 36000 +
// 8 = 36024, and 71 + 8 more give 36103.
INSTANTIATE_TEST_SUITE_P(Limits, OutputBeyondItsFormat,
    testing::Values(TTooLarge { "GifWiderThan16Bits", 4100, 40, { "--fit", "--scale", "16", "--out", "a.gif" },
                        "a GIF frame is at most 65535 pixels wide and high, and these would be 65600 x 640" },
        TTooLarge { "WebpWiderThan14Bits", 1100, 40, { "--fit", "--scale", "16", "--out", "a.webp" },
            "a WebP frame is at most 16383 pixels wide and high, and these would be 17600 x 640" },
        TTooLarge { "SheetBeyondItsPixels", 4100, 40, { "--fit", "--scale", "16", "--out", "a.png" },
            "the sheet would be too large" },
        TTooLarge { "FitWindowBeyondAnyScreen", 8, 6000, { "--fit", "--out", "a.png" },
            "the window for --fit would be 36103 x 263 pixels, more than any screen shows" }),
    [](const testing::TestParamInfo<TTooLarge>& Info) { return Info.param.Name; });

TEST_F(OutputSafety, FrameNamesHaveTheDigitsTheLastTickNeeds)
{
    // Four digits are the least. At 10000 ticks even the first frame gets five, so that the names
    // sort in the order of the ticks.
    EXPECT_EQ(FrameFileName(1, 12), "frame-0001.png");
    EXPECT_EQ(FrameFileName(9999, 9999), "frame-9999.png");
    EXPECT_EQ(FrameFileName(1, 10000), "frame-00001.png");
    EXPECT_EQ(FrameFileName(10000, 10000), "frame-10000.png");
    // Any number of digits is taken, so the frames of an earlier run of another length are
    // recognised as well.
    for (const char* name : { "frame-0001.png", "frame-00001.png", "frame-1.png" })
        EXPECT_TRUE(IsFrameFileName(name)) << name;
    // Each name breaks one thing: no digits, capitals in the extension, a letter among the digits,
    // something before the name, something after it.
    for (const char* name : { "frame-.png", "frame-0001.PNG", "frame-00a1.png", "my-frame-0001.png", "frame-0001.png~" })
        EXPECT_FALSE(IsFrameFileName(name)) << name;
}

TEST_F(OutputSafety, ASecondShorterRunLeavesExactlyItsOwnFrames)
{
    CopySampleImages();
    fs::create_directories("frames");
    // Not a frame's name, so the clearing of earlier frames must pass it over.
    WriteFile("frames/notes.txt", { 'k', 'e', 'e', 'p' });
    ASSERT_EQ(Run({ "--spell", "Shield", "--ticks", "5", "--frames", "frames" }).ExitStatus, 0);
    // The first run left five frames and this one makes two, so frames 3 to 5 have to go.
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
    // Frames 1 to 3 of the new run come before the clash, so the earlier ones can survive only if
    // no new frame takes its name until the whole set is ready.
    const TProgramResult run = Run({ "--spell", "Stone", "--ticks", "6", "--frames", "frames" });
    ExpectOneLineAndStatusTwo(run, "cannot write frames/frame-0004.png");
    EXPECT_EQ(Tree("frames"), before) << "the earlier run's frames changed";
}

TEST_F(OutputSafety, AFailedRunTakesAwayEveryFolderItMade)
{
    CopySampleImages();
    // This folder was there before the run and must stay; only b and c, which the run makes, have
    // to go again.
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
    // Mounting needs rights that an ordinary user lacks, so without them the test is skipped and
    // not failed.
    if (::mount("tmpfs", "small", "tmpfs", 0, "size=96k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (not root?)";
    // The destructor unmounts on each way out, also when an ASSERT returns early. MNT_DETACH takes
    // the mount off the folder even while something still uses it.
    struct TUnmount {
        ~TUnmount() { ::umount2("small", MNT_DETACH); }
    } unmount;
    ASSERT_EQ(Run({ "--spell", "Shield", "--ticks", "3", "--frames", "small/frames" }).ExitStatus, 0);
    const auto before = Tree("small");
    // Three small frames fit in the 96k, while sixty frames at four times the size are meant to
    // fill it midway.
    const TProgramResult run = Run({ "--spell", "Healing", "--ticks", "60", "--scale", "4", "--frames", "small/frames" });
    ExpectOneLineAndStatusTwo(run, "No space left on device");
    EXPECT_EQ(Tree("small"), before) << "the earlier run's frames changed";
}

// Out is either a file or, if it has no dot, a folder of frames.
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
    // The option follows from the name: "frames" has no dot and goes to --frames, the others to
    // --out.
    const bool frames = out.find('.') == std::string::npos;
    const TProgramResult run = Run({ "--spell", "Healing", "--ticks", "10000", "--scale", "2", frames ? "--frames" : "--out", out },
        { 0, 0, false, GetParam().Signal, 700 });
    // The process must end by the signal itself and not with an exit status, so that a calling
    // shell can tell an interrupted render from a failed one.
    EXPECT_EQ(run.Signal, GetParam().Signal) << "status " << run.ExitStatus << ": " << run.Err;
    EXPECT_EQ(Tree("."), before) << "a file was left behind";
}

// The cases are named by their number, because the dot in a file name is not allowed in a test's
// name.
INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRender,
    testing::Values(TInterruptCase { "anim.gif", SIGINT }, TInterruptCase { "anim.webp", SIGINT },
        TInterruptCase { "anim.webp", SIGTERM }, TInterruptCase { "sheet.png", SIGHUP },
        TInterruptCase { "frames", SIGINT }),
    [](const testing::TestParamInfo<TInterruptCase>& Info) { return std::to_string(Info.index); });

TEST_F(OutputSafety, FileNamesAreTheBytesGiven)
{
    CopySampleImages();
    // The bytes e9 and ff as placed here are not valid UTF-8, so any conversion of the name on the
    // way would change or refuse it.
    const std::string sprite = "h\xe9ro.bmp", out = "h\xe9ro-\xff.gif";
    fs::copy_file("player.bmp", sprite);
    const TProgramResult run = Run({ "--sprite", sprite, "--spell", "Shield", "--ticks", "3", "--out", out });
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_TRUE(fs::exists(out)) << "not written under the name given";
    // The four are the two sample images, the renamed sprite and the one output.
    EXPECT_EQ(Tree(".").size(), 4u) << "written under another name too";
    const TProgramResult missing = Run({ "--sprite", "n\xe9ro.bmp", "--spell", "Shield", "--out", out });
    // In a message such a byte is spelled out as a backslash, x and two digits, which keeps the
    // line readable on any terminal.
    EXPECT_EQ(missing.Err, "spell-frames: cannot open file n\\xe9ro.bmp\n");
}

TEST_F(OutputSafety, AnOutputNameOf255BytesWorks)
{
    CopySampleImages();
    for (const char* extension : { ".png", ".gif", ".webp" }) {
        // 255 bytes is the usual limit for one name on Linux: 251 letters with .png, 250 with
        // .webp. A temporary name made by adding to the full one would be too long.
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
        // Help that never reached its reader must not count as success, so the status is that of
        // any other failed run and the reason goes to standard error.
        EXPECT_EQ(run.ExitStatus, 2) << option;
        EXPECT_NE(run.Err.find("cannot write to standard output"), std::string::npos) << run.Err;
    }
}

// A replaced output keeps who may read it: a file only its owner read
// stays so, whatever the umask gives new files.
TEST_F(OutputSafety, AReplacedOutputKeepsItsPermissions)
{
    CopySampleImages();
    for (const char* out : { "kept.gif", "kept.png", "kept.webp", "kept.frag" }) {
        WriteFile(out, { 'o', 'l', 'd' });
        fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write);
        const bool shader = std::string(out).ends_with(".frag");
        const TProgramResult run = shader ? Run({ "--spell", "Shield", "--out", out })
                                          : Run({ "--spell", "Shield", "--ticks", "2", "--out", out });
        ASSERT_EQ(run.ExitStatus, 0) << run.Err;
        EXPECT_NE(Contents(out), "old");
        EXPECT_EQ(fs::status(out).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write) << out;
    }
    // A new output gets what new files get.
    const TProgramResult run = Run({ "--spell", "Shield", "--ticks", "2", "--out", "new.gif" });
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_TRUE((fs::status("new.gif").permissions() & fs::perms::others_read) != fs::perms::none);
}

// What a killed run left under our temporary names goes at the next write
// to that folder: older than the run and held by no running one. Nothing
// else is touched.
TEST_F(OutputSafety, LeftoversOfAKilledRunGoAtTheNextWriteThere)
{
    CopySampleImages();
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const char* const leftovers[] = { ".out.gif.kestrin-Ab12Cd", ".other.png.kestrin-Zz9900.before",
        ".out.gif.Ab12Cd" /* older versions' name for out.gif */ };
    const char* const others[] = { ".out.gif.kestrin-Ab12C", ".bashrc.abcdef", ".x.kestrin-Ab12Cd.y", "frame-0001.png",
        ".other.png.Ab12Cd" /* another file's, unmarked */ };
    for (const char* name : leftovers)
        WriteFile(name, std::vector<std::uint8_t>(1000, 'x'));
    for (const char* name : others)
        WriteFile(name, { 'k', 'e', 'e', 'p' });
    fs::create_directory(".frames.kestrin-Qq1234");
    WriteFile(".frames.kestrin-Qq1234/frame-0001.png", { 'x' });
    // One in use by a run still going, and one made during this run: they stay.
    WriteFile(".held.gif.kestrin-Hh0000", { 'h' });
    const int held = ::open(".held.gif.kestrin-Hh0000", O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    for (const auto& entry : fs::directory_iterator("."))
        fs::last_write_time(entry.path(), anHourAgo);
    const TProgramResult run = Run({ "--spell", "Shield", "--ticks", "2", "--out", "out.gif" });
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    for (const char* name : leftovers)
        EXPECT_FALSE(fs::exists(name)) << name;
    EXPECT_FALSE(fs::exists(".frames.kestrin-Qq1234"));
    for (const char* name : others)
        EXPECT_EQ(Contents(name), "keep") << name;
    EXPECT_TRUE(fs::exists(".held.gif.kestrin-Hh0000"));
    ::close(held);
    // --frames sweeps its folder too.
    fs::create_directory("frames");
    WriteFile("frames/.frame-0001.png.kestrin-Ab12Cd", { 'x' });
    fs::last_write_time("frames/.frame-0001.png.kestrin-Ab12Cd", anHourAgo);
    ASSERT_EQ(Run({ "--spell", "Shield", "--ticks", "2", "--frames", "frames" }).ExitStatus, 0);
    EXPECT_FALSE(fs::exists("frames/.frame-0001.png.kestrin-Ab12Cd"));
    EXPECT_TRUE(fs::exists("frames/frame-0002.png"));
}

// The output is on the disk before it takes its name, so that a crash of
// the machine cannot leave an empty file where the old one was: its fsync
// comes before the rename, as strace sees them.
TEST_F(OutputSafety, AnOutputIsFlushedBeforeItTakesItsName)
{
    if (std::system("strace -o /dev/null true > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace here";
    CopySampleImages();
    WriteFile("out.webp", { 'o', 'l', 'd' });
    // LeakSanitizer cannot run under ptrace: the sanitizers' build traces without it.
    const std::string command = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "
                                "strace -f -o trace.txt -e trace=openat,fsync,rename,renameat,renameat2 "
        + std::string(KESTRIN_SPELL_FRAMES) + " --spell Shield --ticks 3 --out out.webp";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream trace("trace.txt");
    std::map<std::string, std::string> fdFiles; // the last file opened at each descriptor
    bool flushed = false, renamedAfterFlush = false;
    std::string temporary;
    for (std::string line; std::getline(trace, line);) {
        const std::size_t open = line.find("openat(");
        if (open != std::string::npos && line.find(".out.webp.kestrin-") != std::string::npos) {
            const std::size_t quote = line.find('"', open), end = line.find('"', quote + 1);
            temporary = line.substr(quote + 1, end - quote - 1);
            fdFiles[line.substr(line.rfind('=') + 2)] = temporary;
        }
        const std::size_t fsync = line.find("fsync(");
        if (fsync != std::string::npos) {
            const std::string fd = line.substr(fsync + 6, line.find(')', fsync) - fsync - 6);
            flushed = flushed || (fdFiles.count(fd) && fdFiles[fd] == temporary);
        }
        if (line.find("rename") != std::string::npos && !temporary.empty() && line.find(temporary) != std::string::npos
            && line.find("\"out.webp\"") != std::string::npos)
            renamedAfterFlush = flushed;
    }
    EXPECT_FALSE(temporary.empty()) << "no temporary file was seen";
    EXPECT_TRUE(renamedAfterFlush) << "the rename came before the file was flushed";
}

} // namespace
