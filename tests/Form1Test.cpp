// The main window as the form definition gives it, the floor, the animated
// frame, and start-up with missing or bad images.
#include "Form1Fixture.h"
#include "PngFile.h"
#include "QtWait.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <filesystem>

namespace {

using Window = Form1Fixture;

// The images are put in place before Create, which reads them; the tests below that need them keep
// this order too.
TEST_F(Window, FollowsTheFormDefinition)
{
    CopySampleImages();
    Create();
    Form->Show();
    QWidget* window = Form->TopLevel();
    EXPECT_EQ(Form->Window()->window(), window);
    EXPECT_EQ(window->windowTitle().toStdString(), "Kestrin Spell Effect Preview 1");
    EXPECT_EQ(window->size(), QSize(343, 263));
    // Equal smallest and largest sizes are how Qt fixes a window's size.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the window can be resized";
    EXPECT_TRUE(window->windowFlags() & Qt::Dialog);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Centred in the area that panels leave free, not in the whole screen. The halves round down:
    // with 1920 x 1080 free from (0, 0), the corner is at (788, 408).
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window->geometry().topLeft(),
        QPoint(screen.x() + (screen.width() - 343) / 2, screen.y() + (screen.height() - 263) / 2));
    EXPECT_FALSE(window->windowIcon().isNull());
    // Timer1 drives the animation, in milliseconds. Timer2 draws the floor and then switches
    // itself off, so here only its interval is checked, not whether it is still running.
    EXPECT_EQ(Form->Timer1->Interval(), 75u);
    EXPECT_TRUE(Form->Timer1->Enabled());
    EXPECT_EQ(Form->Timer2->Interval(), 1u);
}

TEST_F(Window, LabelsStandWhereTheDefinitionPutsThem)
{
    CopySampleImages();
    Create();
    struct TPlace {
        TLabel* Label;
        const char* Caption;
        int Left, Top, Width;
        bool Hand;
    };
    const TPlace places[] = {
        { Form->Label2, "Spells in demo:", 264, 16, 71, false },
        { Form->Label6, "Shield", 264, 40, 29, true },
        { Form->Label7, "Holy Fire", 264, 64, 41, true },
        { Form->Label4, "Stone", 264, 88, 28, true },
        { Form->Label5, "Strength", 264, 112, 40, true },
        { Form->Label3, "Healing", 264, 136, 36, true },
    };
    // The labels' sizes follow from the font, so they are compared only where this one is present.
    // Captions, places and cursors are checked everywhere.
    const bool fontInstalled = std::filesystem::exists("/usr/share/wine/fonts/ms_sans_serif.ttf");
    for (const TPlace& place : places) {
        EXPECT_EQ(place.Label->Caption(), place.Caption);
        EXPECT_EQ(place.Label->Left(), place.Left) << place.Caption;
        EXPECT_EQ(place.Label->Top(), place.Top) << place.Caption;
        if (fontInstalled) {
            EXPECT_EQ(place.Label->Width(), place.Width) << place.Caption;
            EXPECT_EQ(place.Label->Height(), 13) << place.Caption;
        }
        // Compared in both directions: the five spell names must show the hand, and the heading
        // must not.
        const Qt::CursorShape shape = place.Label->Widget()->cursor().shape();
        EXPECT_EQ(shape == Qt::PointingHandCursor, place.Hand) << place.Caption;
    }
    EXPECT_EQ(Form->Label8->Caption(),
        "Note that left motion blur is  being added to the sprite. The same effect would be done if the sprite was "
        "walking. Click on spell name to view.");
    EXPECT_EQ(Form->Label8->Widget()->geometry(), QRect(8, 216, 321, 41));
    EXPECT_NE(Form->Label8->Widget()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_NE(Form->Window()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(Window, NoteWrapsInsideItsArea)
{
    CopySampleImages();
    Create();
    Form->Show();
    // grab() renders the label into a picture by itself, so nothing that covers the window on the
    // screen can get into it.
    const QImage note = Form->Label8->Widget()->grab().toImage();
    // Text on at least three lines: dark pixels in the top, middle and bottom thirds.
    int linesWithText = 0;
    // Bands of 13 rows, the height of a text line, cover rows 0 to 38 of the label's 41.
    for (int band = 0; band < 3; ++band) {
        bool dark = false;
        for (int y = band * 13; y < band * 13 + 13 && y < note.height(); ++y)
            for (int x = 0; x < note.width(); ++x)
                dark = dark || qGray(note.pixel(x, y)) < 100;
        // Adds 1 for a band with at least one dark pixel, so 3 means that none was blank.
        linesWithText += dark;
    }
    EXPECT_EQ(linesWithText, 3);
}

TEST_F(Window, FloorIsSixByFiveTilesAndTheTimerDrawsItOnce)
{
    CopySampleImages();
    Create();
    Form->Show();
    // The paint timer switches itself off once the floor is drawn, which is what the wait looks
    // for.
    EXPECT_TRUE(RunEventsUntil([&] { return !Form->Timer2->Enabled(); }, 3000));
    // Stopped first, or a tick could put the frame back over the floor before the window is read.
    Form->Timer1->SetEnabled(false);
    Form->Timer2Timer(Form.get()); // the paint handler: the floor over any frame
    const TRefImage tile = LoadImage("tile.bmp");
    EXPECT_EQ(Client(), RefFloor(tile));
    // 40 x 40 tiles cover 16..255 x 16..215 without a gap.
    const TRefImage client = Client();
    // The pixels just outside: 15 is left of the first column, 16 + 6 * 40 = 256 right of the
    // last, 16 + 5 * 40 = 216 below the last row. (255, 215) is then the last tile's last pixel.
    EXPECT_EQ(client.At(15, 100), RefFormColour);
    EXPECT_EQ(client.At(256, 100), RefFormColour);
    EXPECT_EQ(client.At(100, 216), RefFormColour);
    EXPECT_EQ(client.At(255, 215), tile.At(39, 39));
}

TEST_F(Window, SmallTilesLeaveGapsOfTheFormColour)
{
    TRefImage tile { 30, 30, std::vector<TBgrPixel>(900, { 10, 90, 30 }) };
    WriteImage("tile.bmp", tile);
    std::filesystem::copy_file(std::filesystem::path(KESTRIN_ASSETS_DIR) / "player.bmp", "player.bmp");
    Create();
    Form->Timer2Timer(Form.get());
    EXPECT_EQ(Client(), RefFloor(tile));
    // The first tile covers x from 16 to 45. Were the next one set right beside it, 50 would be
    // tile; the form's colour there shows that small tiles are not moved together.
    EXPECT_EQ(Client().At(50, 20), RefFormColour);
}

// A sprite with white background and strong colours, and tiles of several
// sizes: the frame after each tick must match the model pixel for pixel.
struct TFrameCase {
    // For failure messages only. The names hold spaces, which googletest does not take, so the
    // tests are numbered instead.
    const char* Name;
    int TileWidth, TileHeight;
};

class Frame : public Form1Fixture, public testing::WithParamInterface<TFrameCase> {};

TEST_P(Frame, EqualsTheModelAfterEveryTick)
{
    std::filesystem::copy_file(std::filesystem::path(KESTRIN_ASSETS_DIR) / "player.bmp", "player.bmp");
    TRefImage tile { GetParam().TileWidth, GetParam().TileHeight, {} };
    // A pattern that differs from place to place, so a tile drawn a pixel off is noticed, with
    // white on every seventh diagonal. At the largest size the bytes reach 60 + 49 * 3 = 207 and
    // 90 + 59 = 149, so nothing wraps round.
    for (int y = 0; y < tile.Height; ++y)
        for (int x = 0; x < tile.Width; ++x)
            tile.Pixels.push_back((x + y) % 7 == 0 ? TBgrPixel { 255, 255, 255 }
                                                   : TBgrPixel { std::uint8_t(60 + x * 3), std::uint8_t(90 + y), 140 });
    WriteImage("tile.bmp", tile);
    Create();
    // The floor is painted by hand first, since the comparison below is of the whole window, floor
    // included.
    Form->Timer2Timer(Form.get());

    const TRefImage sprite = LoadImage("player.bmp");
    // The model starts from the sprite itself and is fed its own last frame, because what the tile
    // does not cover stays from the tick before. It must advance exactly once a Tick, and a
    // difference at one tick can carry on into the next, so the loop stops at the first.
    TRefImage frame = sprite;
    for (int tick = 1; tick <= 12; ++tick) {
        Tick();
        frame = RefComposeFrame(frame, tile, sprite);
        ASSERT_EQ(Client(), RefWindow(tile, frame)) << GetParam().Name << ", tick " << tick;
    }
    EXPECT_TRUE(Errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Tiles, Frame,
    testing::Values(TFrameCase { "sample size", 40, 40 }, TFrameCase { "smaller both ways", 16, 12 },
        TFrameCase { "larger", 50, 60 }, TFrameCase { "narrow", 5, 60 }),
    [](const testing::TestParamInfo<TFrameCase>& Info) { return std::to_string(Info.index); });

// A 32 x 40 tile covers the whole frame, so nothing of the previous one is left over and the
// fourth tick looks like the first.
TEST_F(Window, WithATileAsLargeAsTheSpriteFramesRepeat)
{
    CopySampleImages();
    TRefImage tile { 32, 40, std::vector<TBgrPixel>(32 * 40, { 40, 80, 120 }) };
    WriteImage("tile.bmp", tile);
    Create();
    Tick();
    const TRefImage first = Client();
    Tick(3);
    EXPECT_EQ(Client(), first);
}

// The opposite case: an 8 x 8 tile renews only part of the frame, and the rest is built on the one
// before, so two ticks in a row differ.
TEST_F(Window, WhereTheTileStopsTheOldFrameGoesOnSmearing)
{
    CopySampleImages();
    TRefImage tile { 8, 8, std::vector<TBgrPixel>(64, { 40, 80, 120 }) };
    WriteImage("tile.bmp", tile);
    Create();
    Tick();
    const TRefImage first = Client();
    Tick();
    EXPECT_NE(Client(), first);
}

TEST_F(Window, PaintRemovesTheFrameUntilTheNextTick)
{
    std::filesystem::copy_file(std::filesystem::path(KESTRIN_ASSETS_DIR) / "player.bmp", "player.bmp");
    const TRefImage tile { 50, 60, std::vector<TBgrPixel>(50 * 60, { 40, 80, 120 }) };
    WriteImage("tile.bmp", tile); // covers the sprite, so frames repeat
    Create();
    Form->Timer2Timer(Form.get());
    Tick(3);
    const TRefImage withFrame = Client();
    // The paint handler draws the floor alone, over the frame. The next tick must bring back the
    // same picture, which can be asked only because this tile leaves nothing of an earlier frame.
    Form->Timer2Timer(Form.get());
    EXPECT_EQ(Client(), RefFloor(tile));
    Tick();
    EXPECT_EQ(Client(), withFrame);
}

TEST_F(Window, TicksOnItsOwnWhenTheLoopRuns)
{
    CopySampleImages();
    Create();
    Form->Show();
    // Worked out before the wait, whose condition compares the window with it: the floor must be
    // done and something drawn on it, both by the running timers.
    const TRefImage floorOnly = RefFloor(LoadImage("tile.bmp"));
    EXPECT_TRUE(RunEventsUntil([&] { return !Form->Timer2->Enabled() && Client() != floorOnly; }, 3000));
    EXPECT_TRUE(Errors.empty());
}

// Two flags an image; the Valid one counts only if the file is present. Message is the single
// error expected, even where both images fail.
struct TStartFailure {
    const char* Name;
    bool PlayerPresent, PlayerValid, TilePresent, TileValid;
    const char* Message;
};

class StartUp : public Form1Fixture, public testing::WithParamInterface<TStartFailure> {};

TEST_P(StartUp, ReportsOnceAndKeepsRunning)
{
    const TStartFailure& c = GetParam();
    // Puts the sample there, a text that is no image, or nothing at all.
    auto place = [](const char* Name, bool Present, bool Valid) {
        if (!Present)
            return;
        if (Valid)
            std::filesystem::copy_file(std::filesystem::path(KESTRIN_ASSETS_DIR) / Name, Name);
        else
            WriteFile(Name, { 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e' });
    };
    place("player.bmp", c.PlayerPresent, c.PlayerValid);
    place("tile.bmp", c.TilePresent, c.TileValid);
    Create();
    // The whole list is compared, so a second message fails too. With neither image there, the one
    // about player.bmp is the one shown.
    ASSERT_EQ(Errors, std::vector<std::string> { c.Message });

    // Ticks and paints, by hand and from the running loop, skip what is missing.
    Tick(40);
    Form->Timer2Timer(Form.get());
    Form->Show();
    RunEventsFor(400);
    Tick(10);
    EXPECT_EQ(Errors.size(), 1u) << Errors.back();
    EXPECT_TRUE(Form->Timer1->Enabled());
    EXPECT_TRUE(Form->Window()->isVisible());

    // With the files put right, a click loads what start-up could not, and
    // the window draws the floor and the frame.
    Form->Timer1->SetEnabled(false); // ticks by hand from here
    // remove only returns false for a file that is not there, so the same two lines serve the
    // missing and the bad ones.
    std::filesystem::remove("player.bmp");
    std::filesystem::remove("tile.bmp");
    CopySampleImages();
    // The click is what loads the images again; no file watcher is called here.
    DispatchEvent(Form->Label6->OnClick, Form->Label6);
    Tick();
    EXPECT_EQ(Errors.size(), 1u) << Errors.back();
    const TRefImage tile = LoadImage("tile.bmp"), sprite = LoadImage("player.bmp");
    // One tick of Shield on the sprite, composed over the sprite as the frame before it: the state
    // of a window that has not drawn a frame yet.
    EXPECT_EQ(Client(), RefWindow(tile, RefComposeFrame(sprite, tile, RefSpellTick(sprite, "Shield", nullptr))));
}

INSTANTIATE_TEST_SUITE_P(Files, StartUp,
    testing::Values(TStartFailure { "no player", false, false, true, true, "Cannot open file player.bmp" },
        TStartFailure { "bad player", true, false, true, true, "Bitmap image is not valid" },
        TStartFailure { "no tile", true, true, false, false, "Cannot open file tile.bmp" },
        TStartFailure { "bad tile", true, true, true, false, "Bitmap image is not valid" },
        TStartFailure { "neither", false, false, false, false, "Cannot open file player.bmp" }),
    [](const testing::TestParamInfo<TStartFailure>& Info) { return std::to_string(Info.index); });

// A damaged PNG in place of either image: one box, and the window goes on.
class DamagedPngAtStartUp : public Form1Fixture, public testing::WithParamInterface<std::tuple<TDamagedPng, const char*>> {};

TEST_P(DamagedPngAtStartUp, ReportsOnceAndKeepsRunning)
{
    const auto& [png, damaged] = GetParam();
    CopySampleImages();
    // The PNG's bytes go under a .bmp name. The message must still speak of a PNG, so the kind of
    // image is told by its content and not by its ending.
    WriteFile(damaged, png.Bytes);
    Create();
    // A PNG's fault in libpng's words.
    ASSERT_EQ(Errors.size(), 1u) << png.Name << " as " << damaged;
    // Only the beginning is fixed. The rest is libpng's wording, which may change with the
    // library.
    EXPECT_EQ(Errors[0].rfind("PNG image is not valid: ", 0), 0u) << Errors[0];
    Form->Show();
    // Long enough for several ticks of 75 ms, none of which may report the same damage again.
    RunEventsFor(300);
    EXPECT_EQ(Errors.size(), 1u);
    EXPECT_TRUE(Form->Timer1->Enabled());
}

// Each damaged PNG is tried as the sprite and as the tile. The suffix keeps the two apart, since
// googletest wants the names in a suite to be unique.
INSTANTIATE_TEST_SUITE_P(Kinds, DamagedPngAtStartUp,
    testing::Combine(testing::ValuesIn(DamagedPngs()), testing::Values("player.bmp", "tile.bmp")),
    [](const testing::TestParamInfo<std::tuple<TDamagedPng, const char*>>& Info) {
        return std::get<0>(Info.param).Name + (std::string(std::get<1>(Info.param)) == "tile.bmp" ? "_tile" : "_sprite");
    });

} // namespace
