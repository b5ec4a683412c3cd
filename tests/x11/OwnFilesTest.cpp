// The real program on the user's own files: named on the command line, in
// PNG, and saved again while the window shows them.
#include "GifFile.h"
#include "PngFile.h"
#include "RealWindowFixture.h"
#include "RunProgram.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;

// A sprite of one colour with a white frame around it (its background).
TRefImage Block(int Width, int Height, TBgrPixel Colour)
{
    TRefImage image { Width, Height, std::vector<TBgrPixel>(std::size_t(Width) * Height, { 255, 255, 255 }) };
    for (int y = 1; y + 1 < Height; ++y)
        for (int x = 1; x + 1 < Width; ++x)
            image.At(x, y) = Colour;
    return image;
}

// A part of the window that a comparison leaves out.
struct TArea {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Holds(int X, int Y) const { return X >= Left && X < Left + Width && Y >= Top && Y < Top + Height; }
};

// Every pixel of the surface left of the labels and above the note, but
// those of Except.
bool SurfaceMatches(const TRefImage& Screen, const TRefImage& Expected, std::string* Where = nullptr, TArea Except = {})
{
    for (int y = 0; y < 216; ++y)
        for (int x = 0; x < 264; ++x)
            if (!Except.Holds(x, y) && !(Screen.At(x, y) == Expected.At(x, y))) {
                if (Where)
                    *Where = std::to_string(x) + "," + std::to_string(y);
                return false;
            }
    return true;
}

class OwnFiles : public RealWindow {
protected:
    std::filesystem::path Folder() const { return folder_.Path(); }

    // As an editor saves: a new file renamed over the old one.
    void Save(const std::string& Name, const std::vector<std::uint8_t>& Bytes) const
    {
        WriteFile(Folder() / (Name + ".part"), Bytes);
        std::filesystem::rename(Folder() / (Name + ".part"), Folder() / Name);
    }

    // Waits until the window's surface shows Expected; false at the timeout.
    bool WaitForSurface(const TXvfb::TGeometry& At, const TRefImage& Expected, std::chrono::milliseconds Timeout,
        TArea Except = {})
    {
        const auto end = std::chrono::steady_clock::now() + Timeout;
        std::string where;
        while (std::chrono::steady_clock::now() < end) {
            if (SurfaceMatches(Client(At), Expected, &where, Except))
                return true;
            Pause(20ms);
        }
        ADD_FAILURE() << "the window differs at " << where;
        return false;
    }

    // The window with no spell selected: Sprite on the floor of Tile, as
    // every frame is once the tile covers the sprite.
    static TRefImage Still(const TRefImage& Tile, const TRefImage& Sprite)
    {
        return RefWindow(Tile, RefComposeFrame(Sprite, Tile, Sprite));
    }
};

TEST_F(OwnFiles, SpriteAndTileNamedOnTheCommandLineFromAnotherFolder)
{
    // A PNG sprite with transparency, and a PNG tile with holes that show the form.
    const std::filesystem::path art = Folder() / "art", elsewhere = Folder() / "elsewhere";
    std::filesystem::create_directories(art);
    std::filesystem::create_directories(elsewhere);
    const TRefImage shape = Block(20, 30, { 30, 160, 220 });
    std::vector<std::uint8_t> alpha;
    for (TBgrPixel p : shape.Pixels)
        alpha.push_back(p == TBgrPixel { 255, 255, 255 } ? 0 : 255);
    TRefImage spriteColours = shape;
    for (TBgrPixel& p : spriteColours.Pixels)
        if (p == TBgrPixel { 255, 255, 255 })
            p = { 1, 2, 3 }; // hidden by alpha 0: must not show
    WriteFile(art / "hero.png", PngRgba(20, 30, spriteColours.Pixels, alpha));
    TRefImage tile { 40, 40, {} }, shownTile { 40, 40, {} };
    std::vector<std::uint8_t> tileAlpha;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool hole = x % 9 == 4 && y % 7 == 3;
            tile.Pixels.push_back({ std::uint8_t(3 * x), 100, std::uint8_t(5 * y) });
            shownTile.Pixels.push_back(hole ? RefFormColour : tile.Pixels.back());
            tileAlpha.push_back(hole ? 0 : 255);
        }
    WriteFile(art / "floor.png", PngRgba(40, 40, tile.Pixels, tileAlpha));

    StartWith({ "../art/hero.png", (art / "floor.png").string() }, elsewhere);
    const TXvfb::TGeometry at = MainWindow();
    EXPECT_TRUE(WaitForSurface(at, Still(shownTile, shape), 3s));
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty());
}

// A sprite in a folder that is not there at the start (a drive not yet
// mounted, a checkout not yet made): one box, and once the folder and the
// sprite are made, the window shows it; the folder deleted and made again
// with another sprite, that one.
TEST_F(OwnFiles, ASpritesFolderMadeLaterOrMadeAgainIsWatched)
{
    const std::filesystem::path art = Folder() / "art";
    std::filesystem::copy_file(Assets() / "tile.bmp", Folder() / "tile.bmp");
    StartWith({ "art/hero.bmp", "tile.bmp" }, Folder());
    const Window box = X->WaitForWindow(BoxTitle, 15s);
    ASSERT_NE(box, 0u) << "no error box";
    CloseBox(box);
    const TXvfb::TGeometry at = MainWindow();
    const TRefImage tile = Load(Assets() / "tile.bmp");
    for (const TBgrPixel colour : { TBgrPixel { 30, 160, 220 }, TBgrPixel { 200, 40, 90 } }) {
        std::filesystem::remove_all(art);
        std::filesystem::create_directories(art);
        const TRefImage shape = Block(20, 30, colour);
        WriteFile(art / "hero.bmp", Bmp24(20, 30, shape.Pixels));
        EXPECT_TRUE(WaitForSurface(at, Still(tile, shape), 5s)) << "the sprite made in art/ does not show";
    }
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty());
}

// An animated GIF of two 20 x 20 frames, red for 300 ms and blue for 600:
// on the floor they take turns, blue twice as long.
TEST_F(OwnFiles, ACharactersFramesAppearInTurnOnTheFloorAtTheirTimes)
{
    std::vector<TGifFrame> frames;
    for (const auto& [index, hundredths] : { std::pair { 1, 30 }, std::pair { 2, 60 } }) {
        TGifFrame frame;
        frame.Width = frame.Height = 20;
        frame.Palette = { { 255, 255, 255 }, { 220, 20, 20 }, { 20, 20, 220 }, { 0, 0, 0 } };
        frame.Indices.assign(400, std::uint8_t(index));
        frame.DelayHundredths = hundredths;
        frames.push_back(frame);
    }
    WriteFile(Folder() / "hero.gif", BuildGif(20, 20, frames));
    std::filesystem::copy_file(Assets() / "tile.bmp", Folder() / "tile.bmp");
    StartWith({ "hero.gif" });
    const TXvfb::TGeometry at = MainWindow();
    const TBgrPixel red { 20, 20, 220 }, blue { 220, 20, 20 };
    int reds = 0, blues = 0, changes = 0;
    TBgrPixel last {};
    const auto end = std::chrono::steady_clock::now() + 2700ms; // three loops of 900 ms
    while (std::chrono::steady_clock::now() < end) {
        const TBgrPixel middle = X->Screenshot(at.X + 110, at.Y + 110, 1, 1).At(0, 0);
        reds += middle == red;
        blues += middle == blue;
        changes += (middle == red || middle == blue) && !(middle == last) && !(last == TBgrPixel {});
        if (middle == red || middle == blue)
            last = middle;
        Pause(15ms);
    }
    EXPECT_GE(changes, 4) << "the frames did not take turns";
    ASSERT_GT(reds, 0);
    const double ratio = double(blues) / double(reds);
    EXPECT_GT(ratio, 1.4) << reds << " red, " << blues << " blue";
    EXPECT_LT(ratio, 2.8) << reds << " red, " << blues << " blue";
}

TEST_F(OwnFiles, ABadFileNamedOnTheCommandLineIsReportedByItsName)
{
    std::vector<std::uint8_t> broken = PngRgba(2, 2, std::vector<TBgrPixel>(4, { 1, 2, 3 }));
    broken.resize(40);
    WriteFile(Folder() / "broken.png", broken);
    StartWith({ "broken.png" });
    Window box = X->WaitForWindow(BoxTitle, 15s);
    ASSERT_NE(box, 0u);
    EXPECT_NE(BoxText(box).find("\nPNG image is not valid: truncated file.\n"), std::string::npos) << BoxText(box);
    CloseBox(box);
    program_.reset();
    StartWith({ "no-such.png", "tile.bmp" });
    box = X->WaitForWindow(BoxTitle, 15s);
    ASSERT_NE(box, 0u);
    EXPECT_NE(BoxText(box).find("\nCannot open file no-such.png.\n"), std::string::npos);
}

struct TCommandCase {
    std::vector<std::string> Arguments;
    int Status;
    const char* Out;
    const char* Err;
};

class CommandLine : public RealWindow, public testing::WithParamInterface<TCommandCase> {};

TEST_P(CommandLine, PrintsAndEndsWithoutAWindow)
{
    StartWith(GetParam().Arguments);
    EXPECT_EQ(program_->WaitForExit(15s), GetParam().Status);
    // Lines end in CR LF on Windows.
    auto lines = [](std::string Text) {
        Text.erase(std::remove(Text.begin(), Text.end(), '\r'), Text.end());
        return Text;
    };
    const std::string out = lines(program_->Output());
    EXPECT_NE(out.find(GetParam().Out), std::string::npos) << out;
    const std::string err = lines(program_->ErrorOutput());
    EXPECT_NE(err.find(GetParam().Err), std::string::npos) << err;
    if (GetParam().Status == 2) {
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    EXPECT_TRUE(X->WindowsTitled(MainTitle).empty());
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty());
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLine,
    testing::Values(TCommandCase { { "--help" }, 0, "Usage: Project1 [options] [SPRITE [TILE]]", "" },
        TCommandCase { { "-h" }, 0, "PNG", "" }, TCommandCase { { "--version" }, 0, "Project1 1.0.0.0\n", "" },
        TCommandCase { { "--bogus" }, 2, "", "Project1: unknown option 'bogus'\n" },
        TCommandCase { { "a.png", "b.png", "c.png" }, 2, "", "Project1: too many arguments" },
        TCommandCase { { "--zoom", "9" }, 2, "", "Project1: --zoom takes a whole number from 1 to 8\n" },
        TCommandCase { { "--zoom", "2x" }, 2, "", "Project1: --zoom takes a whole number from 1 to 8\n" },
        TCommandCase { { "--help" }, 0, "--fit", "" }),
    [](const testing::TestParamInfo<TCommandCase>& Info) { return std::to_string(Info.index); });

// Without a display, one line says so, with Qt's reason, instead of an abort.
TEST(NoDisplay, Project1SaysSoInOneLineWithStatusTwo)
{
    TTempDir folder;
    const char* const hidden[] = { "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" };
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : hidden)
        if (const char* value = std::getenv(name)) {
            saved.emplace_back(name, value);
            ::unsetenv(name);
        }
    const TProgramResult run = RunProgram(KESTRIN_PROJECT1, {}, folder.Path());
    for (const auto& [name, value] : saved)
        ::setenv(name.c_str(), value.c_str(), 1);
    EXPECT_EQ(run.ExitStatus, 2) << "signal " << run.Signal << ": " << run.Err;
    EXPECT_EQ(run.Err.rfind("Project1: cannot open a display (", 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
}

TEST_F(OwnFiles, ASpriteRenamedOverTheOldOneShowsWithinAQuarterSecond)
{
    Start();
    const TXvfb::TGeometry at = MainWindow();
    ClickSpell(at, Stone);
    Pause(300ms);
    // Pure red turns grey 85 under Stone; the sample sprite has none of it there.
    const TBgrPixel grey { 85, 85, 85 };
    ASSERT_NE(X->Screenshot(at.X + 110, at.Y + 110, 1, 1).Pixels[0], grey);
    Save("player.bmp", Bmp24(20, 20, Block(20, 20, { 0, 0, 255 }).Pixels));
    const auto saved = std::chrono::steady_clock::now();
    while (X->Screenshot(at.X + 110, at.Y + 110, 1, 1).Pixels[0] != grey
        && std::chrono::steady_clock::now() - saved < 3s)
        Pause(5ms);
    const auto shownAfter = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - saved);
    EXPECT_LT(shownAfter.count(), 250) << "the new sprite showed after " << shownAfter.count() << " ms";
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty());
}

TEST_F(OwnFiles, AHalfWrittenFileThenTheWholeOneGivesNoBox)
{
    Start();
    const TXvfb::TGeometry at = MainWindow();
    ClickSpell(at, Shield);
    Pause(300ms); // the click's own reload is done
    const TRefImage next = Block(24, 30, { 200, 40, 90 });
    const std::vector<std::uint8_t> whole = Bmp24(24, 30, next.Pixels);
    // Saved in place, the way a slow editor writes: first half, then the rest.
    WriteFile(Folder() / "player.bmp", std::vector<std::uint8_t>(whole.begin(), whole.begin() + long(whole.size() / 2)));
    Pause(800ms);
    WriteFile(Folder() / "player.bmp", whole);
    Pause(3s);
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty()) << "an error box for a file in the middle of a save";
    EXPECT_EQ(FramesOver(at, 1500ms).size(), 3u) << "Shield does not run on the new sprite";
    EXPECT_TRUE(program_->Running());
}

TEST_F(OwnFiles, AFileThatStaysDamagedGivesOneBoxAndTheAnimationGoesOn)
{
    Start();
    const TXvfb::TGeometry at = MainWindow();
    ClickSpell(at, Shield);
    Pause(300ms);
    Save("player.bmp", { 'B', 'M', 'n', 'o', 't', ' ', 'a', 'n', 'y', ' ', 'm', 'o', 'r', 'e' });
    Pause(1500ms);
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty()) << "a box before the file had two seconds";
    const Window box = X->WaitForWindow(BoxTitle, 10s);
    ASSERT_NE(box, 0u) << "no error box";
    EXPECT_NE(BoxText(box).find("\nBitmap image is not valid.\n"), std::string::npos);
    Pause(3s);
    EXPECT_EQ(X->WindowsTitled(BoxTitle).size(), 1u);
    CloseBox(box);
    Pause(300ms);
    EXPECT_EQ(FramesOver(at, 1500ms).size(), 3u) << "Shield stopped with the last good sprite";
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty());
}

// A click's reload that finds no file: the file gets two seconds of
// retries, the animation going on with the last good sprite meanwhile; then
// one box, and the animation stops, as after any failed reload, until a
// click (or a save) tries again; with the file back, the spell restarts
// from it. Many times over, with Healing running before the click: the
// stop does not depend on where the box's report falls among the ticks.
TEST_F(OwnFiles, AFileMissingAtAClickIsReportedOnceAndTheAnimationStopsUntilAClick)
{
    Start();
    const TXvfb::TGeometry at = MainWindow();
    for (int run = 0; run < 5; ++run) {
        ClickSpell(at, Healing);
        Pause(300ms);
        ASSERT_GT(FramesOver(at, 400ms).size(), 1u) << "run " << run << ": Healing does not run";
        std::filesystem::rename(Folder() / "player.bmp", Folder() / "kept.bmp");
        ClickSpell(at, Shield);
        Pause(1s);
        EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty()) << "run " << run << ": a box before the file had two seconds";
        EXPECT_GT(FramesOver(at, 400ms).size(), 1u) << "run " << run << ": Shield stopped during the retries";
        const Window box = X->WaitForWindow(BoxTitle, 10s);
        ASSERT_NE(box, 0u) << "run " << run;
        EXPECT_NE(BoxText(box).find("\nCannot open file player.bmp.\n"), std::string::npos);
        // The box aside, so that the frame shows: it stands still while the
        // box is open and after it is closed.
        X->MoveWindow(box, 600, 500);
        Pause(200ms);
        EXPECT_EQ(FramesOver(at, 400ms).size(), 1u) << "run " << run << ": the frame changes with the box open";
        Pause(1500ms);
        EXPECT_EQ(FramesOver(at, 400ms).size(), 1u) << "run " << run << ": the frame changes later with the box open";
        CloseBox(box);
        Pause(1s);
        EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty()) << "run " << run << ": a second box for the same trouble";
        EXPECT_EQ(FramesOver(at, 1500ms).size(), 1u) << "run " << run << ": the animation went on after the box";

        std::filesystem::rename(Folder() / "kept.bmp", Folder() / "player.bmp");
        ClickSpell(at, Shield);
        Pause(300ms);
        EXPECT_EQ(FramesOver(at, 1500ms).size(), 3u) << "run " << run << ": the click did not start Shield again";
        EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty());
    }
}

// A click while the sprite is half written, the save done within the two
// seconds: no box, and the spell runs on the saved sprite.
TEST_F(OwnFiles, AClickDuringAHalfWrittenSaveGivesNoBoxWhenTheSaveCompletes)
{
    Start();
    const TXvfb::TGeometry at = MainWindow();
    const TRefImage next = Block(24, 30, { 200, 40, 90 });
    const std::vector<std::uint8_t> whole = Bmp24(24, 30, next.Pixels);
    WriteFile(Folder() / "player.bmp", std::vector<std::uint8_t>(whole.begin(), whole.begin() + long(whole.size() / 2)));
    ClickSpell(at, Stone);
    Pause(700ms);
    WriteFile(Folder() / "player.bmp", whole);
    const TRefImage tile = Load(Assets() / "tile.bmp");
    const TRefImage grey = RefGrey(next, { 255, 255, 255 });
    EXPECT_TRUE(WaitForSurface(at, RefWindow(tile, RefComposeFrame(next, tile, grey)), 3s));
    Pause(2s);
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty()) << "an error box for a save in progress";
}

// A sprite whose name is not valid UTF-8 is opened by its bytes.
TEST_F(OwnFiles, ASpriteNamedInBytesThatAreNotUtf8Opens)
{
    const TRefImage shape = Block(20, 30, { 30, 160, 220 });
    WriteFile(Folder() / "h\xe9ro.bmp", Bmp24(20, 30, shape.Pixels));
    std::filesystem::copy_file(Assets() / "tile.bmp", Folder() / "tile.bmp");
    StartWith({ "h\xe9ro.bmp" });
    const TXvfb::TGeometry at = MainWindow();
    EXPECT_TRUE(WaitForSurface(at, Still(Load(Assets() / "tile.bmp"), shape), 3s));
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty());
}

TEST_F(OwnFiles, AfterAFailedStartUpRestoringTheFilesAndClickingDrawsTheWindow)
{
    Start(false, false);
    const Window box = X->WaitForWindow(BoxTitle, 15s);
    ASSERT_NE(box, 0u);
    CloseBox(box);
    const TXvfb::TGeometry at = MainWindow();
    std::filesystem::copy_file(Assets() / "tile.bmp", Folder() / "tile.bmp");
    std::filesystem::copy_file(Assets() / "player.bmp", Folder() / "player.bmp");
    ClickSpell(at, Stone);
    const TRefImage tile = Load(Assets() / "tile.bmp"), sprite = Load(Assets() / "player.bmp");
    const TRefImage grey = RefGrey(sprite, { 255, 255, 255 });
    EXPECT_TRUE(WaitForSurface(at, RefWindow(tile, RefComposeFrame(sprite, tile, grey)), 5s));
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty());
}

TEST_F(OwnFiles, ReloadsOfAnotherSizeLeaveNoRemainsOfTheOldFrame)
{
    Start();
    const TXvfb::TGeometry at = MainWindow();
    const TRefImage tile = Load(Assets() / "tile.bmp");
    // Larger than the tile and reaching past the floor, to (300, 230); then
    // smaller than the sample.
    const TRefImage large = Block(200, 130, { 20, 200, 240 }), small = Block(9, 7, { 240, 20, 90 });
    // Right of the floor, below the spell names: form colour, unless a frame is there.
    auto pastTheFloor = [&] { return X->Screenshot(at.X + 270, at.Y + 180, 1, 1).Pixels[0]; };
    EXPECT_EQ(pastTheFloor(), RefFormColour);
    Save("player.bmp", Bmp24(large.Width, large.Height, large.Pixels));
    EXPECT_TRUE(WaitForSurface(at, Still(tile, large), 3s));
    EXPECT_EQ(pastTheFloor(), (TBgrPixel { 20, 200, 240 })) << "the larger frame is cut off";
    Save("player.bmp", Bmp24(small.Width, small.Height, small.Pixels));
    EXPECT_TRUE(WaitForSurface(at, Still(tile, small), 3s));
    EXPECT_EQ(pastTheFloor(), RefFormColour) << "the old frame remains past the floor";
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty());
}

TEST_F(OwnFiles, ASmallerTileSavedReplacesTheWholeFloorAsAFreshStartShowsIt)
{
    Start();
    const TXvfb::TGeometry at = MainWindow();
    TRefImage small { 16, 16, {} };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            small.Pixels.push_back({ std::uint8_t(16 * x), 60, std::uint8_t(16 * y) });
    Save("tile.bmp", Bmp24(16, 16, small.Pixels));
    // The floor's gaps show the window's colour, not the old tiles; the
    // frame, which the next tick draws, aside.
    const TRefImage blank { 32, 40, std::vector<TBgrPixel>(32 * 40, { 255, 255, 255 }) };
    EXPECT_TRUE(WaitForSurface(at, RefWindow(small, blank), 3s, { 100, 100, 32, 40 }));
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty());
}

} // namespace
