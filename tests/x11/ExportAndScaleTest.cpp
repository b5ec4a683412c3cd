// What spell-frames writes against what the window shows, and the window at
// a scale factor of 2, and of 3 below zoom 1.
#include "RealWindowFixture.h"
#include "RunProgram.h"

#include <QImage>

#include <chrono>

namespace {

TRefImage FromPng(const std::filesystem::path& File)
{
    const QImage image = QImage(QString::fromStdString(File.string())).convertToFormat(QImage::Format_RGB888);
    TRefImage out { image.width(), image.height(), {} };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::uint8_t* p = image.constScanLine(y) + 3 * x;
            out.Pixels.push_back({ p[2], p[1], p[0] });
        }
    return out;
}

// A 48 x 48 tile from the sample one: it covers the whole 32 x 40 sprite and
// has no white, so each frame overwrites all of the frame's area.
void WriteCoveringTile(const std::filesystem::path& Folder, const TRefImage& Sample)
{
    std::vector<TBgrPixel> pixels;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            pixels.push_back(Sample.At(x % Sample.Width, y % Sample.Height));
    WriteFile(Folder / "tile.bmp", Bmp24(48, 48, pixels));
}

struct TExportCase {
    TSpellLabel Label;
    const char* Spell;
    int Period; // the frames repeat after this many ticks
};

class ExportMatchesScreen : public RealWindow, public testing::WithParamInterface<TExportCase> {};

TEST_P(ExportMatchesScreen, ForADeterministicSpell)
{
    std::filesystem::copy_file(Assets() / "player.bmp", folder_.Path() / "player.bmp");
    WriteCoveringTile(folder_.Path(), Load(Assets() / "tile.bmp"));
    const TProgramResult run = RunProgram(KESTRIN_SPELL_FRAMES,
        { "--spell", GetParam().Spell, "--ticks", std::to_string(GetParam().Period), "--frames", "out" }, folder_.Path());
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    std::vector<TRefImage> frames;
    for (int tick = 1; tick <= GetParam().Period; ++tick) {
        char name[32];
        std::snprintf(name, sizeof name, "out/frame-%04d.png", tick);
        frames.push_back(FromPng(folder_.Path() / name));
    }

    Start(false, false);
    const TXvfb::TGeometry at = MainWindow();
    ClickSpell(at, GetParam().Label);
    Pause(500ms);
    for (int shot = 0; shot < 6; ++shot) {
        const TRefImage screen = X->Screenshot(at.X + 100, at.Y + 100, 32, 40);
        bool matched = false;
        for (const TRefImage& frame : frames)
            matched = matched || frame == screen;
        EXPECT_TRUE(matched) << GetParam().Spell << ": the window shows a frame spell-frames did not write";
        Pause(50ms);
    }
}

INSTANTIATE_TEST_SUITE_P(Spells, ExportMatchesScreen,
    testing::Values(TExportCase { Stone, "Stone", 1 }, TExportCase { Strength, "Strength", 2 },
        TExportCase { Shield, "Shield", 3 }),
    [](const testing::TestParamInfo<TExportCase>& Info) { return std::string(Info.param.Spell); });

bool IsBlock(const TRefImage& Image, int X, int Y)
{
    const TBgrPixel p = Image.At(X, Y);
    return Image.At(X + 1, Y) == p && Image.At(X, Y + 1) == p && Image.At(X + 1, Y + 1) == p;
}

TEST_F(RealWindow, AtScaleTwoEveryPixelIsASharpBlockAndTheNamesStillClick)
{
    Start(true, true, { { "QT_SCALE_FACTOR", "2" } });
    const TXvfb::TGeometry at = MainWindow();
    EXPECT_EQ(at.Width, 2 * 343);
    EXPECT_EQ(at.Height, 2 * 263);
    const TRefImage tile = Load(Assets() / "tile.bmp");
    TRefImage screen = Client(at);
    // The floor away from the frame: every tile pixel a 2 x 2 block of its colour.
    for (int y = 16; y < 96; ++y)
        for (int x = 16; x < 256; ++x)
            ASSERT_TRUE(screen.At(2 * x, 2 * y) == tile.At((x - 16) % 40, (y - 16) % 40) && IsBlock(screen, 2 * x, 2 * y))
                << "floor pixel " << x << "," << y;
    // The sprite frame: blocks too, whatever the tick.
    for (int y = 100; y < 140; ++y)
        for (int x = 100; x < 132; ++x)
            ASSERT_TRUE(IsBlock(screen, 2 * x, 2 * y)) << "frame pixel " << x << "," << y;
    // The heading's text is drawn at the finer resolution, not as blocks.
    int unblocked = 0;
    for (int y = 16; y < 29; ++y)
        for (int x = 264; x < 335; ++x)
            unblocked += !IsBlock(screen, 2 * x, 2 * y);
    EXPECT_GT(unblocked, 20);

    X->Click(at.X + 2 * (264 + 10), at.Y + 2 * (88 + 6));
    Pause(400ms);
    screen = Client(at);
    bool red = false;
    for (int y = 2 * 88; y < 2 * 101; ++y)
        for (int x = 2 * 264; x < 2 * 292; ++x)
            red = red || screen.At(x, y) == TBgrPixel { 0, 0, 255 };
    EXPECT_TRUE(red) << "Stone did not turn red";
}

// At a display scale of 3 and a zoom of 1/2, every other pixel of every
// other row shows as a 3 x 3 block, and nothing is read past the picture.
TEST_F(RealWindow, AtScaleThreeAZoomOfAHalfShowsEveryOtherPixelAsABlock)
{
    Start(true, true, { { "QT_SCALE_FACTOR", "3" } });
    MainWindow();
    const Window window = X->WaitForWindow(MainTitle, 5s);
    X->Focus(window);
    X->PressKey(XK_minus, XK_Control_L);
    const TRefImage tile = Load(Assets() / "tile.bmp");
    // The floor's picked pixels, away from the frame, as blocks.
    const auto floorShown = [&](const TRefImage& Screen) {
        for (int y = 16; y < 96; y += 2)
            for (int x = 16; x < 256; x += 2)
                for (int d = 0; d < 9; ++d)
                    if (Screen.At(3 * (x / 2) + d % 3, 3 * (y / 2) + d / 3) != tile.At((x - 16) % 40, (y - 16) % 40))
                        return false;
        return true;
    };
    TXvfb::TGeometry now = X->GeometryOf(window);
    bool shown = false;
    for (const auto until = std::chrono::steady_clock::now() + 10s; !shown && std::chrono::steady_clock::now() < until;) {
        now = X->GeometryOf(window);
        // 343 pixels at a half, three times: 171.5 x 3, rounded up on either side.
        shown = now.Width >= 514 && now.Width <= 516 && floorShown(Client(now));
        if (!shown)
            Pause(50ms);
    }
    EXPECT_TRUE(shown) << "the window at " << now.Width << " x " << now.Height << " does not show the picked pixels";
    EXPECT_TRUE(program_->Running()) << "the program ended";
}

} // namespace
