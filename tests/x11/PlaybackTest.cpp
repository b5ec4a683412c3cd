// Pause, step, pace, zoom, the status line and --fit in the real window:
// keys and clicks through XTest, and the screen's pixels.
#include "ArtImages.h"
#include "RealWindowFixture.h"
#include "TZoom.h"

#include <X11/Xlib.h>

#include <chrono>

namespace {

class Playback : public RealWindow {
protected:
    TXvfb::TGeometry StartFocused(const std::vector<std::string>& Arguments = {})
    {
        std::filesystem::copy_file(Assets() / "player.bmp", folder_.Path() / "player.bmp");
        std::filesystem::copy_file(Assets() / "tile.bmp", folder_.Path() / "tile.bmp");
        StartWith(Arguments);
        const TXvfb::TGeometry at = MainWindow();
        window_ = X->WaitForWindow(MainTitle, 5s);
        X->Focus(window_);
        return at;
    }
    void Press(unsigned long Key, unsigned long Modifier = 0)
    {
        X->PressKey(Key, Modifier);
        Pause(250ms);
    }
    TXvfb::TGeometry Now() const { return X->GeometryOf(window_); }

    // How often the frame changed over Time, looked at far faster than the ticks.
    int FrameChangesOver(const TXvfb::TGeometry& At, std::chrono::milliseconds Time) const
    {
        int changes = 0;
        TRefImage last = TileCoveredFrame(At);
        const auto end = std::chrono::steady_clock::now() + Time;
        while (std::chrono::steady_clock::now() < end) {
            const TRefImage shot = TileCoveredFrame(At);
            changes += !(shot == last);
            last = shot;
            Pause(2ms);
        }
        return changes;
    }

    Window window_ = 0;
};

TEST_F(Playback, PauseHoldsTheFrameAndStepsComeBackToTheSamePixels)
{
    const TXvfb::TGeometry at = StartFocused();
    ClickSpell(at, HolyFire);
    Pause(400ms);
    Press(XK_space);
    EXPECT_EQ(FramesOver(at, 1000ms).size(), 1u) << "paused, the frame stays as it is";
    const TRefImage held = Client(at);
    Press(XK_Right);
    const TRefImage next = Client(at);
    EXPECT_NE(RefCrop(next, 100, 100, 32, 40), RefCrop(held, 100, 100, 32, 40)) << "Right runs a tick";
    Press(XK_Left);
    EXPECT_EQ(Client(at), held) << "Left shows the tick before again";
    Press(XK_period);
    EXPECT_EQ(Client(at), next);
    Press(XK_comma);
    EXPECT_EQ(Client(at), held);
    Press(XK_space);
    EXPECT_GT(FramesOver(at, 500ms).size(), 2u) << "Space again and the fire runs on";
}

TEST_F(Playback, PaceKeysChangeHowOftenTheFrameChanges)
{
    const TXvfb::TGeometry at = StartFocused();
    ClickSpell(at, Shield);
    Pause(300ms);
    const int normal = FrameChangesOver(at, 2000ms);
    Press(XK_minus);
    const int slower = FrameChangesOver(at, 2000ms);
    Press(XK_0);
    Press(XK_bracketright);
    const int faster = FrameChangesOver(at, 2000ms);
    Press(XK_0);
    const int normalAgain = FrameChangesOver(at, 2000ms);
    // Shield's frame changes at every tick: about 27, 13 and 53 in two seconds.
    ASSERT_GT(normal, 10);
    EXPECT_NEAR(double(slower) / normal, 0.5, 0.15) << slower << " against " << normal;
    EXPECT_NEAR(double(faster) / normal, 2.0, 0.5) << faster << " against " << normal;
    EXPECT_NEAR(double(normalAgain) / normal, 1.0, 0.2) << normalAgain << " against " << normal;
}

TEST_F(Playback, TheStatusLineAppearsAndGoesWithTheWindowsHeight)
{
    const TXvfb::TGeometry at = StartFocused();
    const TRefImage before = Client(at);
    Press(XK_space);
    TXvfb::TGeometry paused = Now();
    EXPECT_EQ(paused.Width, 343);
    EXPECT_EQ(paused.Height, 263 + 16);
    const TRefImage line = X->Screenshot(paused.X + 8, paused.Y + 260, 160, 13);
    bool text = false;
    for (TBgrPixel p : line.Pixels)
        text = text || p == TBgrPixel { 0, 0, 0 };
    EXPECT_TRUE(text) << "the status line shows under the note";
    Press(XK_space);
    const TXvfb::TGeometry running = Now();
    EXPECT_EQ(running.Height, 263);
    EXPECT_EQ(running.X, at.X);
    EXPECT_EQ(running.Y, at.Y);
    EXPECT_EQ(RefCrop(Client(running), 0, 0, 343, 263), RefCrop(before, 0, 0, 343, 263));
}

// A screen large enough for the window at a zoom of 8.
class ZoomedWindow : public Playback {
protected:
    static void SetUpTestSuite() { X = new TXvfb("2816x2304x24"); }
};

// Every pixel of the floor and the frame (the frame does not change with
// no spell) an exact Zoom x Zoom block of the pixel at zoom 1.
void ExpectBlocksOf(const TRefImage& Normal, const TRefImage& Zoomed, int Zoom)
{
    for (int y = 16; y < 216; ++y)
        for (int x = 16; x < 256; ++x)
            for (int dy = 0; dy < Zoom; ++dy)
                for (int dx = 0; dx < Zoom; ++dx)
                    ASSERT_EQ(Zoomed.At(Zoom * x + dx, Zoom * y + dy), Normal.At(x, y))
                        << "zoom " << Zoom << ", pixel " << x << "," << y;
}

bool SameBlocks(const TRefImage& Normal, const TRefImage& Zoomed, int Zoom)
{
    for (int y = 16; y < 216; ++y)
        for (int x = 16; x < 256; ++x)
            for (int dy = 0; dy < Zoom; ++dy)
                for (int dx = 0; dx < Zoom; ++dx)
                    if (Zoomed.At(Zoom * x + dx, Zoom * y + dy) != Normal.At(x, y))
                        return false;
    return true;
}

TEST_F(ZoomedWindow, EveryPixelIsAnExactBlockFromOneToEight)
{
    const TXvfb::TGeometry at = StartFocused();
    const TRefImage normal = Client(at);
    for (int zoom = 2; zoom <= 8; ++zoom) {
        Press(XK_plus, XK_Control_L);
        // A large zoom takes its time under load (over a second under
        // Wine): wait for the window's size and picture, up to a bound.
        TXvfb::TGeometry zoomed = Now();
        for (const auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;
             Pause(50ms), zoomed = Now())
            if (zoomed.Width == zoom * 343 && zoomed.Height == zoom * (263 + 16)
                && SameBlocks(normal, Client(zoomed), zoom))
                break;
        ASSERT_EQ(zoomed.Width, zoom * 343);
        ASSERT_EQ(zoomed.Height, zoom * (263 + 16));
        EXPECT_GE(zoomed.X, 0);
        EXPECT_GE(zoomed.Y, 0);
        ExpectBlocksOf(normal, Client(zoomed), zoom);
    }
    Press(XK_0, XK_Control_L);
    const TXvfb::TGeometry back = Now();
    EXPECT_EQ(back.Width, 343);
    EXPECT_EQ(back.Height, 263);
    EXPECT_EQ(Client(back), normal);
}

// The part of the window right of the floor: the heading, the names, the
// note and the status line.
TRefImage LabelsOf(const TRefImage& Client, TZoom Zoom)
{
    const int left = Zoom.Position(262);
    return RefCrop(Client, left, 0, Client.Width - left, Client.Height);
}

// After a zoom, in and out, each label shows its text once and within the
// picture, exactly as a full repaint draws it (a window laid over the form
// and taken away again).
TEST_F(ZoomedWindow, AfterAZoomTheLabelsShowAsAFullRepaintDrawsThem)
{
    StartFocused();
    const struct {
        unsigned long Key;
        TZoom Zoom;
    } steps[] = { { XK_plus, { 2, 1 } }, { XK_plus, { 3, 1 } }, { XK_0, { 1, 1 } }, { XK_minus, { 1, 2 } },
        { XK_minus, { 1, 4 } } };
    for (const auto& step : steps) {
        Press(step.Key, XK_Control_L);
        const int width = step.Zoom.Extent(343);
        TXvfb::TGeometry now = Now();
        TRefImage shown;
        // Up to a bound, until the window has the zoom's width and its labels
        // stay as they are for a moment.
        for (const auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
            now = Now();
            const TRefImage before = LabelsOf(Client(now), step.Zoom);
            Pause(150ms);
            if (now.Width >= width && Now().Width == now.Width && LabelsOf(Client(now), step.Zoom) == before) {
                shown = before;
                break;
            }
        }
        // Windows keeps a captioned window at least so wide: beyond the
        // picture it shows the form's colour, not what was there before.
        ASSERT_GE(now.Width, width) << "zoom " << ZoomName(step.Zoom);
        const TRefImage client = Client(now);
        for (int y = 0; y < client.Height; ++y)
            for (int x = width; x < client.Width; ++x)
                ASSERT_EQ(client.At(x, y), client.At(width - 1, 0))
                    << "zoom " << ZoomName(step.Zoom) << ": pixel " << x << "," << y << " beyond the picture";
        const Window cover = X->OtherClientWindow(now.X, now.Y, now.Width, now.Height);
        XDestroyWindow(X->Connection(), cover);
        XSync(X->Connection(), False);
        TRefImage repainted;
        for (const auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;
             Pause(50ms)) {
            repainted = LabelsOf(Client(now), step.Zoom);
            if (repainted == shown)
                break;
        }
        EXPECT_TRUE(repainted == shown) << "zoom " << ZoomName(step.Zoom) << ": the labels differ from a full repaint of them";
    }
}

TEST_F(ZoomedWindow, AClickOnASpellNameAtZoomFourSelectsIt)
{
    const TXvfb::TGeometry at = StartFocused({ "--zoom", "4" });
    ASSERT_EQ(at.Width, 4 * 343);
    X->Click(at.X + 4 * (264 + 10), at.Y + 4 * (Stone.Top + 6));
    Pause(400ms);
    const TRefImage name = X->Screenshot(at.X + 4 * 264, at.Y + 4 * Stone.Top, 4 * 30, 4 * 13);
    bool red = false;
    for (TBgrPixel p : name.Pixels)
        red = red || p == TBgrPixel { 0, 0, 255 };
    EXPECT_TRUE(red) << "Stone did not turn red";
    // The frame turns grey as at zoom 1.
    const TRefImage sprite = Load(Assets() / "player.bmp"), tile = Load(Assets() / "tile.bmp");
    const TRefImage expected = RefWindow(tile, RefComposeFrame(sprite, tile, RefGrey(sprite, { 255, 255, 255 })));
    ExpectBlocksOf(expected, Client(at), 4);
}

// A laptop's screen: the window at zoom 4 would not fit on it.
class SmallScreen : public Playback {
protected:
    static void SetUpTestSuite() { X = new TXvfb("1280x1024x24"); }

    static void ExpectOnScreen(const TXvfb::TGeometry& At)
    {
        EXPECT_GE(At.X, 0);
        EXPECT_GE(At.Y, 0);
        EXPECT_LE(At.X + At.Width, 1280);
        EXPECT_LE(At.Y + At.Height, 1024);
    }
};

TEST_F(SmallScreen, ZoomStopsAtTheLargestThatFitsAndComesBackToItsPlace)
{
    const TXvfb::TGeometry at = StartFocused();
    for (int i = 0; i < 6; ++i)
        Press(XK_plus, XK_Control_L);
    const TXvfb::TGeometry largest = Now();
    EXPECT_EQ(largest.Width, 3 * 343) << "zoom 3 is the largest that fits";
    EXPECT_EQ(largest.Height, 3 * (263 + 16));
    ExpectOnScreen(largest);
    Press(XK_0, XK_Control_L);
    EXPECT_EQ(Now().X, at.X);
    EXPECT_EQ(Now().Y, at.Y);
    // In and out, again and again: the window stays where it was.
    for (int i = 0; i < 4; ++i) {
        Press(XK_plus, XK_Control_L);
        Press(XK_minus, XK_Control_L);
    }
    const TXvfb::TGeometry back = Now();
    EXPECT_EQ(back.X, at.X);
    EXPECT_EQ(back.Y, at.Y);
    EXPECT_EQ(back.Width, 343);
    EXPECT_EQ(back.Height, 263);
}

TEST_F(SmallScreen, ZoomFiveOpensAtTheLargestThatFits)
{
    const TXvfb::TGeometry at = StartFocused({ "--zoom", "5" });
    EXPECT_EQ(at.Width, 3 * 343);
    ExpectOnScreen(at);
}

// Below 1, every Nth pixel of every Nth row of the window at zoom 1.
TEST_F(SmallScreen, ZoomBelowOneShowsEveryNthPixel)
{
    const TXvfb::TGeometry at = StartFocused();
    const TRefImage normal = Client(at);
    for (const int n : { 2, 4, 8 }) {
        Press(XK_minus, XK_Control_L);
        const TXvfb::TGeometry small = Now();
        ASSERT_EQ(small.Width, (343 + n - 1) / n) << "1/" << n;
        ASSERT_EQ(small.Height, (263 + 16 + n - 1) / n) << "1/" << n;
        const TRefImage shown = Client(small);
        // The floor and the frame: the rows above the note.
        for (int y = 0; y < 216 / n; ++y)
            for (int x = 0; x < 256 / n; ++x)
                ASSERT_EQ(shown.At(x, y), normal.At(n * x, n * y)) << "1/" << n << ", pixel " << x << "," << y;
    }
    Press(XK_0, XK_Control_L);
    EXPECT_EQ(Client(Now()), normal);
}

// Art larger than the screen opens whole, at the zoom that fits it.
TEST_F(SmallScreen, FitOnArtLargerThanTheScreenOpensWhole)
{
    WriteFile(folder_.Path() / "player.bmp", [] {
        const TRefImage sprite = FigureSprite(2400, 2400);
        return Bmp24(sprite.Width, sprite.Height, sprite.Pixels);
    }());
    std::filesystem::copy_file(Assets() / "tile.bmp", folder_.Path() / "tile.bmp");
    StartWith({ "--fit" });
    const Window window = X->WaitForWindow(MainTitle, 15s);
    ASSERT_NE(window, 0u);
    Pause(1500ms);
    const TXvfb::TGeometry at = X->GeometryOf(window);
    ExpectOnScreen(at);
    // The client area is 2587 x 2563 pixels at zoom 1 (the status line
    // included); at 1/2 it would be 1294 wide, more than the screen; 1/4 it is.
    EXPECT_EQ(at.Width, (16 + 2 * 40 + 4 + 2400 + 8 + 71 + 8 + 3) / 4);
    // The floor's first tile, every fourth pixel.
    const TRefImage tile = Load(Assets() / "tile.bmp"), shown = Client(at);
    for (int y = 4; y < 14; ++y)
        for (int x = 4; x < 14; ++x)
            EXPECT_EQ(shown.At(x, y), tile.At(4 * x - 16, 4 * y - 16)) << x << "," << y;
}

class FitWindow : public Playback, public testing::WithParamInterface<TArtSize> {};

TEST_P(FitWindow, LaysTheFloorSideBySideClearOfTheNamesWithoutSmear)
{
    const TArtSize art = GetParam();
    WriteFile(folder_.Path() / "player.bmp", [&] {
        const TRefImage sprite = FigureSprite(art.SpriteWidth, art.SpriteHeight);
        return Bmp24(sprite.Width, sprite.Height, sprite.Pixels);
    }());
    const TRefImage tile = PatternTile(art.Tile, art.Tile);
    WriteFile(folder_.Path() / "tile.bmp", Bmp24(tile.Width, tile.Height, tile.Pixels));
    StartWith({ "--fit" });
    const TXvfb::TGeometry at = MainWindow();
    const int frameLeft = 16 + 2 * art.Tile + 4;
    const int right = std::max(16 + 6 * art.Tile, frameLeft + art.SpriteWidth) + 8;
    const int bottom = std::max({ 16 + 5 * art.Tile, frameLeft + art.SpriteHeight, 216 });
    EXPECT_EQ(at.Width, std::max(343, right + 71 + 8));
    EXPECT_EQ(at.Height, std::max(263, bottom + 47));
    const TRefImage shot = Client(at);
    const auto amiss = FirstFloorPixelAmiss(shot, tile, art);
    EXPECT_FALSE(amiss) << "floor pixel " << amiss->first << ", " << amiss->second;
    // The heading's text where the names now start.
    bool text = false;
    for (int y = 16; y < 29; ++y)
        for (int x = right; x < right + 71; ++x)
            text = text || shot.At(x, y) == TBgrPixel { 0, 0, 0 };
    EXPECT_TRUE(text) << "no heading at x = " << right;
    const TRefImage frame = X->Screenshot(at.X + frameLeft, at.Y + frameLeft, art.SpriteWidth, art.SpriteHeight);
    Pause(300ms);
    EXPECT_EQ(X->Screenshot(at.X + frameLeft, at.Y + frameLeft, art.SpriteWidth, art.SpriteHeight), frame)
        << "frames with no spell are all the same";
}

INSTANTIATE_TEST_SUITE_P(Art, FitWindow,
    testing::Values(TArtSize { 16, 200, 150 }, TArtSize { 64, 8, 8 }, TArtSize { 40, 40, 40 }),
    [](const testing::TestParamInfo<TArtSize>& Info) { return ArtSizeName(Info.param); });

TEST_F(Playback, FitOnTheSampleImagesChangesNoPixel)
{
    const TXvfb::TGeometry plain = StartFocused();
    const TRefImage without = Client(plain);
    program_.reset();
    StartWith({ "--fit" });
    const TXvfb::TGeometry fitted = MainWindow();
    EXPECT_EQ(fitted.Width, 343);
    EXPECT_EQ(fitted.Height, 263);
    EXPECT_EQ(Client(fitted), without);
}

} // namespace
