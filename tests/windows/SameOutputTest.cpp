// spell-frames.exe, the Windows build run under Wine, writes exactly what
// the Linux spell-frames writes for the same command line: the sheet's
// pixels, its JSON, the GIF's and the WebP's frames, the frames folder,
// the messages and the exit statuses.
#include "BmpFile.h"
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

const std::filesystem::path WindowsProgram = KESTRIN_WINDOWS_SPELL_FRAMES;

std::string Unix(std::string Text)
{
    // A Windows console program ends its lines with CR LF.
    Text.erase(std::remove(Text.begin(), Text.end(), '\r'), Text.end());
    return Text;
}

// Every file under Folder, by its name relative to it, with its bytes.
std::map<std::string, std::string> FilesIn(const std::filesystem::path& Folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[std::filesystem::relative(entry.path(), Folder).generic_string()]
            = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// Runs spell-frames.exe under Wine in Folder. Wine itself, not the
// program, now and then ends a run with status 1 before it has
// said or written anything, as when its server stops (the program's own
// statuses are 0, 2 and 0x3A); such a run is started once more, with a note
// in the log, once what it left in Folder is taken away.
TProgramResult RunUnderWine(const std::vector<std::string>& Arguments, const std::filesystem::path& Folder,
    const TProgramLimits& Limits = {}, const std::filesystem::path& Program = WindowsProgram)
{
    std::vector<std::string> underWine { Program.string() };
    underWine.insert(underWine.end(), Arguments.begin(), Arguments.end());
    std::vector<std::filesystem::path> before;
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
        before.push_back(entry.path());
    TProgramResult result = RunProgram(KESTRIN_WINE_RUN, underWine, Folder, Limits);
    if (result.ExitStatus != 1 || !result.Out.empty() || !result.Err.empty())
        return result;
    std::fprintf(stderr, "note: Wine ended the run with status 1 and said nothing; running it again\n");
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
        if (std::find(before.begin(), before.end(), entry.path()) == before.end())
            left.push_back(entry.path());
    for (const auto& path : left)
        std::filesystem::remove_all(path);
    return RunProgram(KESTRIN_WINE_RUN, underWine, Folder, Limits);
}

class SameOutputOnWindows : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(WindowsProgram))
            GTEST_SKIP() << "no Windows build at " << WindowsProgram << " (scripts/test --target windows makes it)";
        for (const std::filesystem::path& folder : { linux_.Path(), windows_.Path() }) {
            for (const char* name : { "player.bmp", "tile.bmp" })
                std::filesystem::copy_file(std::filesystem::path(KESTRIN_ASSETS_DIR) / name, folder / name);
            std::filesystem::copy_file(std::filesystem::path(KESTRIN_EXAMPLES_DIR) / "spells.toml", folder / "spells.toml");
        }
    }

    // Runs both programs with Arguments, each in its own folder holding the
    // sample images and spells file, and expects the same status, the same
    // messages and the same files.
    void ExpectTheSame(const std::vector<std::string>& Arguments)
    {
        const TProgramResult onLinux = RunProgram(KESTRIN_SPELL_FRAMES, Arguments, linux_.Path());
        const TProgramResult onWindows = RunUnderWine(Arguments, windows_.Path());
        std::string said;
        for (const std::string& argument : Arguments)
            said += " " + argument;
        EXPECT_EQ(onWindows.ExitStatus, onLinux.ExitStatus) << said << "\n" << onWindows.Err;
        EXPECT_EQ(Unix(onWindows.Out), onLinux.Out) << said;
        EXPECT_EQ(Unix(onWindows.Err), onLinux.Err) << said;
        const auto linuxFiles = FilesIn(linux_.Path()), windowsFiles = FilesIn(windows_.Path());
        for (const auto& [name, bytes] : linuxFiles) {
            const auto there = windowsFiles.find(name);
            ASSERT_NE(there, windowsFiles.end()) << said << ": no " << name << " on Windows";
            EXPECT_TRUE(there->second == bytes) << said << ": " << name << " differs";
        }
        EXPECT_EQ(windowsFiles.size(), linuxFiles.size()) << said;
    }

    TTempDir linux_, windows_;
};

class SameFramesOnWindows : public SameOutputOnWindows, public testing::WithParamInterface<const char*> {};

TEST_P(SameFramesOnWindows, SheetDataGifAndWebp)
{
    const std::string spell = GetParam();
    ExpectTheSame({ "--spell", spell, "--ticks", "10", "--out", "sheet.png", "--data", "sheet.json", "--scale", "2" });
    ExpectTheSame({ "--spell", spell, "--ticks", "10", "--out", "anim.gif" });
    ExpectTheSame({ "--spell", spell, "--ticks", "10", "--out", "anim.webp" });
}

INSTANTIATE_TEST_SUITE_P(Spells, SameFramesOnWindows,
    testing::Values("Shield", "Holy Fire", "Stone", "Strength", "Healing", "Burning Dissolve", "Hue Cycle", "Blinking Outline",
        "Drop Shadow", "Shaken Hit"),
    [](const testing::TestParamInfo<const char*>& Info) {
        std::string name = Info.param;
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        return name;
    });

TEST_F(SameOutputOnWindows, NamesInAnyScript)
{
    std::filesystem::copy_file(linux_.Path() / "player.bmp", linux_.Path() / "héros-勇者.bmp");
    std::filesystem::copy_file(windows_.Path() / "player.bmp", windows_.Path() / "héros-勇者.bmp");
    ExpectTheSame({ "--spell", "Stone", "--ticks", "3", "--sprite", "héros-勇者.bmp", "--out", "sortilège-石.png", "--data",
        "données-石.json" });
    ExpectTheSame({ "--spell", "Healing", "--ticks", "3", "--frames", "images-画像" });
    ExpectTheSame({ "--spell", "Stone", "--sprite", "manquant-石.bmp", "--out", "x.png" });
}

TEST_F(SameOutputOnWindows, FramesFolderAndFittedLayout)
{
    ExpectTheSame({ "--spell", "Healing", "--ticks", "5", "--frames", "out/frames" });
    ExpectTheSame({ "--fit", "--spell", "Poison Pulse", "--ticks", "4", "--out", "fit.png" });
}

// The sample character's sheet with its data, its frames alone and the
// engines' data, and a mistake about it.
TEST_F(SameOutputOnWindows, AnimatedCharacters)
{
    for (const std::filesystem::path& folder : { linux_.Path(), windows_.Path() })
        for (const char* name : { "walker.png", "walker.json" })
            std::filesystem::copy_file(std::filesystem::path(KESTRIN_ASSETS_DIR) / name, folder / name);
    ExpectTheSame({ "--sprite", "walker.png", "--spell", "Healing", "--ticks", "24", "--alone", "--out", "alone.png",
        "--data", "alone.json", "--data-format", "hash" });
    ExpectTheSame({ "--sprite", "walker.png", "--spell", "Hit Flash", "--tag", "walk", "--alone", "--out", "walk.webp" });
    ExpectTheSame({ "--sprite", "walker.png", "--spell", "Shield", "--ticks", "20", "--alone", "--out", "walk.gif" });
    ExpectTheSame({ "--sprite", "walker.png", "--spell", "Stone", "--ticks", "12", "--out", "window.png" });
    ExpectTheSame({ "--sprite", "walker.png", "--spell", "Stone", "--tag", "run", "--out", "x.png" });
}

// Ctrl+C (which Wine hands the program as CTRL_C_EVENT) stops a long
// render with the status of a program ended by Ctrl+C, 0xC000013A, whose
// low byte is what a Unix parent sees, and leaves no file behind.
TEST_F(SameOutputOnWindows, CtrlCLeavesNothingBehind)
{
    for (const char* out : { "anim.gif", "sheet.png", "frames" }) {
        const bool folder = std::string(out) == "frames";
        TProgramLimits limits;
        limits.Signal = SIGINT;
        limits.SignalAfterMs = 2500;
        const TProgramResult run = RunUnderWine(
            { "--spell", "Healing", "--ticks", "10000", "--scale", "3", folder ? "--frames" : "--out", out },
            windows_.Path(), limits);
        EXPECT_EQ(run.ExitStatus, 0x3A) << out << ": " << run.Err;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(windows_.Path()))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string> { "player.bmp", "spells.toml", "tile.bmp" })) << out;
    }
}

TEST_F(SameOutputOnWindows, HelpVersionAndMistakes)
{
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>> {
             { "--help" }, { "--version" }, {}, { "--bogus" }, { "--bogus", "--other" }, { "--help=3" },
             { "--spell", "Fireball", "--out", "x.png" }, { "--spell", "Stone" }, { "--spell", "Stone", "--out", "x.png", "--ticks", "0" },
             { "--spell", "Stone", "--out", "x.png", "--ticks" }, { "--spell", "Stone", "--out", "x.png", "--sprite", "none.bmp" },
             { "--spell", "Stone", "--out", "x.gif", "--columns", "3" }, { "--spell", "Stone", "--out", "x.bmp" },
             { "--spell", "Stone", "--spell", "Stone" }, { "--spell", "Stone", "--out", "player.bmp" },
             { "--spell", "Stone", "--out", "x.png", "--data", "x.png" }, { "-spell=Stone", "-out", "y.png", "-ticks=2" } })
        ExpectTheSame(arguments);
}

// Typed at a command prompt, "Project1" runs Project1.com, a console program
// that starts the window program and waits: what the window program prints
// and its status are the command's, as on Linux, before the next prompt.
TEST_F(SameOutputOnWindows, Project1AtACommandPromptPrintsWhatLinuxPrints)
{
    const std::filesystem::path launcher = WindowsProgram.parent_path() / "Project1.com";
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>> {
             { "--help" }, { "--version" }, { "--zoom", "99" }, { "--bogus" }, { "--frame-ms", "100" } }) {
        const TProgramResult onLinux = RunProgram(KESTRIN_PROJECT1, arguments, linux_.Path());
        const TProgramResult onWindows = RunUnderWine(arguments, windows_.Path(), {}, launcher);
        EXPECT_EQ(onWindows.ExitStatus, onLinux.ExitStatus) << arguments[0] << "\n" << onWindows.Err;
        EXPECT_EQ(Unix(onWindows.Out), onLinux.Out) << arguments[0];
        EXPECT_EQ(Unix(onWindows.Err), onLinux.Err) << arguments[0];
    }
}

// An output that another program holds open, or that is read-only, cannot
// be replaced: it is refused before the render, in one line, and nothing is
// left beside it (before, a hidden link of it was).
TEST_F(SameOutputOnWindows, AnOutputThatCannotBeReplacedIsRefusedAndNothingIsLeft)
{
    const std::filesystem::path folder = windows_.Path();
    const auto expectRefused = [&](const std::string& Why) {
        const TProgramResult run = RunUnderWine({ "--spell", "Shield", "--ticks", "2", "--out", "out.png" }, folder);
        EXPECT_EQ(run.ExitStatus, 2) << Why << ": " << run.Err;
        EXPECT_EQ(Unix(run.Err), "spell-frames: cannot write out.png: " + Why + "\n");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string> { "out.png", "player.bmp", "spells.toml", "tile.bmp" })) << Why;
        std::ifstream in(folder / "out.png", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "old") << Why;
    };
    WriteFile(folder / "out.png", { 'o', 'l', 'd' });
    std::filesystem::permissions(folder / "out.png", std::filesystem::perms::owner_read | std::filesystem::perms::group_read
            | std::filesystem::perms::others_read);
    expectRefused("it is read-only");
    std::filesystem::permissions(folder / "out.png", std::filesystem::perms::owner_write, std::filesystem::perm_options::add);

    const std::string command = "cd '" + folder.string() + "' && '" + KESTRIN_WINE_RUN + "' '" + KESTRIN_WINDOWS_HOLD_OPEN
        + "' out.png";
    std::FILE* holder = ::popen(command.c_str(), "r");
    ASSERT_NE(holder, nullptr);
    char said[16] = "";
    ASSERT_NE(std::fgets(said, sizeof said, holder), nullptr) << "hold-open did not open the file";
    EXPECT_EQ(Unix(said), "open\n");
    expectRefused("another program has it open");
    WriteFile(folder / "out.png.release", {});
    ::pclose(holder);
}

} // namespace
