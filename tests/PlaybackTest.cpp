// Pausing, stepping forwards and back, the pace, the zoom and the status
// line, through the window's keys and wheel.
#include "ArtImages.h"
#include "CharacterLimits.h"
#include "Form1Fixture.h"
#include "SpellEffects.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <filesystem>

namespace {

class Playback : public Form1Fixture {
protected:
    void SetUp() override
    {
        Form1Fixture::SetUp();
        CopySampleImages();
        Create();
        Form->Show();
        Form->Timer2Timer(Form.get());
    }
    // A key, and the events it leaves waiting (a step back runs once the
    // keys pressed meanwhile are counted).
    void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = {})
    {
        QTest::keyClick(Form->TopLevel(), Key, Modifiers);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->Timer3->Enabled(); }, 1000)) << "a step back still waits";
    }
    void Select(const char* Spell)
    {
        CurrentSpell = Spell;
        SpellChanged = true;
    }
    std::string Status() const { return Form->Label9->Visible() ? Form->Label9->Caption() : ""; }
    void TurnWheel(int Delta, Qt::KeyboardModifiers Modifiers = Qt::ControlModifier)
    {
        QWheelEvent turn(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, Delta), Qt::NoButton, Modifiers,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(Form->TopLevel(), &turn);
    }
};

class StepBack : public Playback, public testing::WithParamInterface<const char*> {};

TEST_P(StepBack, ShowsTheFramesShownBeforeAndRightShowsTheNextOnesAgain)
{
    Select(GetParam());
    std::vector<TRefImage> frames;
    for (int tick = 0; tick < 8; ++tick) {
        Tick();
        frames.push_back(FrameArea());
    }
    Press(Qt::Key_Space);
    EXPECT_FALSE(Form->Timer1->Enabled());
    EXPECT_EQ(Status(), "Paused at tick 7");
    for (int tick = 6; tick >= 0; --tick) {
        Press(tick % 2 ? Qt::Key_Left : Qt::Key_Comma);
        ASSERT_EQ(FrameArea(), frames[std::size_t(tick)]) << GetParam() << ", back to tick " << tick;
        EXPECT_EQ(Status(), "Paused at tick " + std::to_string(tick));
    }
    Press(Qt::Key_Left); // nothing before the selection's first tick
    EXPECT_EQ(FrameArea(), frames[0]);
    for (int tick = 1; tick < 8; ++tick) {
        Press(tick % 2 ? Qt::Key_Right : Qt::Key_Period);
        ASSERT_EQ(FrameArea(), frames[std::size_t(tick)]) << GetParam() << ", on to tick " << tick;
    }
    EXPECT_FALSE(Form->Timer1->Enabled()) << "stepping keeps the preview paused";
    Press(Qt::Key_Space);
    EXPECT_TRUE(Form->Timer1->Enabled());
    EXPECT_EQ(Status(), "");
}

// The fire draws random numbers; the look steps work on a copy.
INSTANTIATE_TEST_SUITE_P(Spells, StepBack, testing::Values("Shield", "HolyFire", "Stone", "Strength", "Healing"));

// Far into a run, past the point where checkpoints are thinned out, every
// step back still shows the frame shown before, and Left keys pressed
// before the first is done step back as many ticks in one replay.
TEST_F(Playback, StepsBackExactlyFarIntoALongRun)
{
    Select("Healing");
    constexpr int Run = 900;
    std::vector<TRefImage> frames;
    for (int tick = 0; tick < Run; ++tick) {
        Tick();
        frames.push_back(FrameArea());
    }
    EXPECT_LE(Form->State.Checkpoints.Count(), TTickCheckpoints::MostKept);
    Press(Qt::Key_Space);
    for (int tick = Run - 2; tick >= Run - 40; --tick) {
        Press(Qt::Key_Left);
        ASSERT_EQ(FrameArea(), frames[std::size_t(tick)]) << "back to tick " << tick;
    }
    // Five Lefts before the step back runs.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(Form->TopLevel(), Qt::Key_Left);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->Timer3->Enabled(); }, 1000));
    EXPECT_EQ(FrameArea(), frames[std::size_t(Run - 45)]);
    EXPECT_EQ(Status(), "Paused at tick " + std::to_string(Run - 45));
    // Right runs on from there as the ticks ran before.
    for (int tick = Run - 44; tick < Run - 30; ++tick) {
        Press(Qt::Key_Right);
        ASSERT_EQ(FrameArea(), frames[std::size_t(tick)]) << "on to tick " << tick;
    }
}

// Checkpoints of a run of any length: near the tick shown one every
// Spacing ticks, further away fewer, never more than the budget holds.
TEST(TickCheckpoints, StayWithinTheBudgetAndNearTheTickShown)
{
    TBitmap sprite, frame, window;
    sprite.SetSize(4, 4);
    frame.SetSize(4, 4);
    window.SetSize(8, 8);
    TSpellRun run;
    TTickCheckpoints checkpoints;
    TPreviewLayout layout;
    layout.FrameLeft = layout.FrameTop = 2;
    checkpoints.Capture(sprite, frame, window, layout, run);
    TBitmap restoredSprite, restoredFrame, restoredArea;
    for (int tick = 1; tick <= 48000; ++tick) {
        checkpoints.Offer(tick, sprite, frame, window, 2, 2, run);
        if (tick % 4000 == 0) {
            ASSERT_LE(checkpoints.Count(), TTickCheckpoints::MostKept) << "tick " << tick;
            // The latest checkpoint before a step back is near.
            const int from = checkpoints.Restore(tick - 1, restoredSprite, restoredFrame, restoredArea, run);
            EXPECT_GE(from, tick - TTickCheckpoints::Spacing) << "tick " << tick;
            EXPECT_EQ(checkpoints.Restore(0, restoredSprite, restoredFrame, restoredArea, run), 0);
        }
    }
    // Going back a long way, the checkpoints met on the way are those kept
    // further and further apart, not the dense ones near the end only.
    int gaps = 0, widest = 0;
    for (int tick = 48000, from = 48000; tick > 0; tick = from) {
        from = checkpoints.Restore(tick - 1, restoredSprite, restoredFrame, restoredArea, run);
        widest = std::max(widest, tick - from);
        ++gaps;
    }
    EXPECT_LE(gaps, int(TTickCheckpoints::MostKept));
    EXPECT_LT(widest, 48000 / 2) << "the start is all that is kept";
}

// Under a spell that stirs, a character's checkpoints hold every frame's
// copy: however many and large its frames, the checkpoints keep within the
// budget, down to one beside the selection's (the latest, taken in the
// storage of the one before), or the selection's alone (which takes the
// frames from their load, and so holds none, even of a character larger
// than the budget); a step back finds the latest that is kept. Under a spell whose frames run alone they hold none,
// and keep a tick's spacing for a character of any size.
TEST(TickCheckpoints, KeepTheBudgetForACharacterOfAnySize)
{
    constexpr std::size_t Budget = std::size_t(1) << 20;
    const TSpellbook spellbook;
    for (const char* spell : { "HolyFire", "Shield" })
        for (const int frames : { 16, 24, 64, 128 }) {
            TCharacter character;
            character.Width = character.Height = 64;
            for (int i = 0; i < frames; ++i) {
                character.Frames.push_back(BlankFrame(64, 64));
                character.DurationsMs.push_back(100);
            }
            TCharacterFrames copies;
            ASSERT_TRUE(copies.Load(std::move(character)));
            TSpellRun run;
            copies.Start(run, spellbook.Find(spell));
            EXPECT_EQ(copies.KeepsCopies(), std::string(spell) == "HolyFire");
            TBitmap sprite, frame, window;
            sprite.Assign(copies.Loaded(0));
            frame.Assign(copies.Loaded(0));
            window.SetSize(128, 128);
            TPreviewLayout layout;
            TTickCheckpoints checkpoints(Budget);
            checkpoints.Capture(sprite, frame, window, layout, run, &copies);
            TBitmap restoredSprite, restoredFrame, restoredArea;
            for (int tick = 1; tick <= 400; ++tick) {
                checkpoints.Offer(tick, sprite, frame, window, 0, 0, run, &copies);
                ASSERT_LE(checkpoints.Bytes(), Budget) << spell << ", " << frames << " frames, tick " << tick;
            }
            const int from = checkpoints.Restore(400, restoredSprite, restoredFrame, restoredArea, run, &copies);
            if (frames == 128 && copies.KeepsCopies())
                EXPECT_EQ(from, 0) << "no checkpoint of 128 frames fits beside the selection's";
            else
                EXPECT_EQ(from, 400) << spell << ", " << frames << " frames";
        }
}

// What the window holds for stepping back follows its frames: the
// selection's checkpoint keeps neither the sprite, which it takes again
// from the frame as loaded, nor more of the window than the window shows;
// a character under a spell whose frames run alone keeps no frame's copy
// at all, so that its checkpoints stay a tick's spacing apart.
TEST(WindowCheckpoints, HoldWhatAStepBackNeedsAndNoMore)
{
    constexpr int Side = 512;
    const std::size_t frameBytes = RowStride24(Side) * Side;
    for (const int frames : { 1, 64 }) {
        TCharacter character;
        character.Width = character.Height = Side;
        for (int i = 0; i < frames; ++i) {
            character.Frames.push_back(BlankFrame(Side, Side));
            character.DurationsMs.push_back(100);
        }
        TCharacterFrames copies;
        ASSERT_TRUE(copies.Load(std::move(character)));
        TSpellRun run;
        const TSpellbook spellbook;
        copies.Start(run, spellbook.Find("Shield"));
        TBitmap sprite, frame, window;
        sprite.Assign(copies.Loaded(0));
        frame.Assign(copies.Loaded(0));
        window.SetSize(343, 263);
        const TPreviewLayout layout = FixedLayout();
        TTickCheckpoints checkpoints;
        checkpoints.Capture(sprite, frame, window, layout, run, &copies);
        EXPECT_LE(checkpoints.Bytes(), RowStride24(243) * 163) << frames << " frames: the window's part alone";
        for (int tick = 1; tick <= 64; ++tick)
            checkpoints.Offer(tick, sprite, frame, window, layout.FrameLeft, layout.FrameTop, run, &copies);
        EXPECT_EQ(checkpoints.Count(), 9u) << frames << " frames: one every 8 ticks";
        // Each later one: the sprite, the frame buffer and the window's
        // part, and a still sprite's one working copy; not 64 frames'.
        const std::size_t area = RowStride24(243) * 163;
        EXPECT_LE(checkpoints.Bytes(), 8 * ((frames == 1 ? 3 : 2) * frameBytes + area) + area) << frames << " frames";
        TBitmap restoredSprite, restoredFrame, restoredArea;
        EXPECT_EQ(checkpoints.Restore(0, restoredSprite, restoredFrame, restoredArea, run, &copies), 0);
        EXPECT_EQ(RefFromBitmap(restoredSprite), RefFromBitmap(copies.Loaded(0)));
    }
}

TEST_F(Playback, ASelectionWhilePausedShowsItsFirstTickAndStaysPaused)
{
    Select("Stone");
    Tick();
    const TRefImage firstStoneTick = FrameArea();
    Select("Shield");
    Tick(4);
    Press(Qt::Key_Space);
    Press(Qt::Key_3); // Stone
    EXPECT_EQ(FrameArea(), firstStoneTick);
    EXPECT_EQ(Form->Label4->Font()->Color(), clRed);
    EXPECT_FALSE(Form->Timer1->Enabled());
    EXPECT_EQ(Status(), "Paused at tick 0");
}

TEST_F(Playback, ASaveWhilePausedShowsTheSameTickFromTheNewPixels)
{
    Select("Shield");
    Tick(5);
    Press(Qt::Key_Space);
    TRefImage changed = LoadImage("player.bmp");
    for (TBgrPixel& p : changed.Pixels)
        if (!RefIsWhite(p))
            p = { std::uint8_t(p.R), std::uint8_t(p.B), std::uint8_t(p.G) };
    WriteImage("player.bmp", changed);
    Form->FileWatcher1Change(Form->FileWatcher1);
    ASSERT_TRUE(Errors.empty()) << Errors.front();
    const TRefImage shown = FrameArea();
    EXPECT_EQ(Status(), "Paused at tick 4");
    // The same spell started afresh on the new file, five ticks on.
    Press(Qt::Key_Space);
    Select("Shield");
    Tick(5);
    EXPECT_EQ(FrameArea(), shown);
}

TEST_F(Playback, PaceKeysHalveAndDoubleThePeriodAndZeroBringsBackTheNormalOne)
{
    struct TStep {
        Qt::Key Key;
        unsigned Period;
        const char* Status;
    };
    for (const TStep step : { TStep { Qt::Key_Minus, 150, "2\u00D7 slower" }, TStep { Qt::Key_BracketLeft, 300, "4\u00D7 slower" },
             TStep { Qt::Key_Minus, 300, "4\u00D7 slower" }, TStep { Qt::Key_0, 75, "" },
             TStep { Qt::Key_Plus, 38, "2\u00D7 faster" }, TStep { Qt::Key_BracketRight, 19, "4\u00D7 faster" },
             TStep { Qt::Key_Equal, 19, "4\u00D7 faster" }, TStep { Qt::Key_0, 75, "" } }) {
        Press(step.Key);
        EXPECT_EQ(Form->Timer1->Interval(), step.Period) << QTest::toString(step.Key);
        EXPECT_EQ(Status(), step.Status);
    }
    EXPECT_EQ(CurrentSpell, "") << "no pace key selects a spell";
}

TEST_F(Playback, TheStatusLineComesAndGoesAndScreenReadersHearIt)
{
    EXPECT_EQ(Form->ClientHeight(), 263);
    EXPECT_FALSE(Form->Label9->Visible());
    Tick(3);
    Press(Qt::Key_Space);
    EXPECT_EQ(Form->ClientHeight(), 263 + 16);
    EXPECT_TRUE(Form->Label9->Visible());
    EXPECT_EQ(Form->Label9->Top(), 216 + 41 + 3);
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(Form->Label9->Widget());
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->text(QAccessible::Name).toStdString(), "Paused at tick 2");
    EXPECT_EQ(heard->role(), QAccessible::StaticText);
    Press(Qt::Key_Right);
    EXPECT_EQ(heard->text(QAccessible::Name).toStdString(), "Paused at tick 3");
    // The floor and the frame stay as they were drawn above it.
    const TRefImage paused = RefCrop(Client(), 0, 0, 343, 263);
    Press(Qt::Key_Space);
    EXPECT_EQ(Form->ClientHeight(), 263);
    EXPECT_FALSE(Form->Label9->Visible());
    EXPECT_EQ(Client(), paused);
}

TEST_F(Playback, CtrlKeysAndTheWheelZoomFromOneToEight)
{
    const QSize normal = Form->TopLevel()->size();
    Press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(Form->Zoom(), (TZoom { 2, 1 }));
    EXPECT_EQ(Status(), "Zoom 2");
    EXPECT_EQ(Form->ClientWidth(), 343) << "the client area keeps its own pixels";
    EXPECT_EQ(Form->Window()->size(), QSize(2 * 343, 2 * (263 + 16)));
    EXPECT_EQ(Form->Label6->Widget()->geometry().topLeft(), QPoint(2 * 264, 2 * 40));
    Press(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(Form->Zoom(), (TZoom { 3, 1 }));
    Press(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(Form->Zoom(), (TZoom { 2, 1 }));
    for (int i = 0; i < 10; ++i)
        TurnWheel(120);
    EXPECT_EQ(Form->Zoom(), (TZoom { 8, 1 }));
    // Half notches, as touchpads send them, add up.
    for (int i = 0; i < 2; ++i)
        TurnWheel(-60);
    EXPECT_EQ(Form->Zoom(), (TZoom { 7, 1 }));
    TurnWheel(120, Qt::NoModifier);
    EXPECT_EQ(Form->Zoom(), (TZoom { 7, 1 })) << "the wheel alone does not zoom";
    Press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Form->Zoom(), (TZoom { 1, 1 }));
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(Form->TopLevel()->size(), normal);
    EXPECT_EQ(Form->Timer1->Interval(), 75u) << "Ctrl+0 is the zoom's, not the pace's";
}

TEST_F(Playback, CtrlMinusZoomsBelowOneToAnEighth)
{
    for (const int n : { 2, 4, 8, 8 }) {
        Press(Qt::Key_Minus, Qt::ControlModifier);
        EXPECT_EQ(Form->Zoom(), (TZoom { 1, n }));
        EXPECT_EQ(Status(), "Zoom 1/" + std::to_string(n));
        EXPECT_EQ(Form->Window()->size(), QSize((343 + n - 1) / n, (263 + 16 + n - 1) / n));
        EXPECT_EQ(Form->Label6->Widget()->geometry().topLeft(), QPoint(264 / n, 40 / n));
    }
    Press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(Form->Zoom(), (TZoom { 1, 4 }));
    Press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Form->Zoom(), TZoom {});
    EXPECT_EQ(Form->Window()->size(), QSize(343, 263));
}

class WindowOnTheScreen : public Form1Fixture {};

// The test screen is 3840 x 2880: a window of 3087 x 3063 does not fit.
TEST_F(WindowOnTheScreen, FitOnHugeArtOpensAtTheLargestZoomThatFitsAndSaysSo)
{
    WriteImage("player.bmp", FigureSprite(2900, 2900));
    std::filesystem::copy_file(std::filesystem::path(KESTRIN_ASSETS_DIR) / "tile.bmp", "tile.bmp");
    FitLayout = true;
    StartZoom = 2;
    Create();
    ASSERT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(Form->Zoom(), (TZoom { 1, 2 }));
    EXPECT_EQ(Form->Label9->Caption(), "Zoom 1/2, the most the screen holds");
    EXPECT_LE(Form->TopLevel()->height(), 2880);
}

// A name wider than the window widens it; names that fit leave it as the
// form definition has it.
TEST_F(WindowOnTheScreen, ANameWiderThanTheWindowWidensIt)
{
    CopySampleImages();
    const std::string spells = "[[spell]]\nname = \"" + std::string(40, 'W') + "\"\n[[spell.step]]\neffect = \"cycle\"\n";
    WriteFile("spells.toml", std::vector<std::uint8_t>(spells.begin(), spells.end()));
    Create();
    ASSERT_TRUE(Errors.empty()) << Errors.front();
    ASSERT_EQ(Form->SpellFileLabels.size(), 1u);
    const TLabel* name = Form->SpellFileLabels[0];
    EXPECT_GT(name->Width(), 343 - 264);
    EXPECT_EQ(Form->ClientWidth(), 264 + name->Width() + 8);
    for (const int zoom : { 1, 2, 3 }) {
        Form->Controller.ZoomTo(TZoom { zoom, 1 });
        EXPECT_LE(name->Widget()->geometry().right(), Form->Window()->width() - 1) << "zoom " << zoom;
    }
    std::filesystem::remove("spells.toml");
    Form->FileWatcher3Change(Form->FileWatcher3);
    EXPECT_EQ(Form->ClientWidth(), 343);
}

TEST_F(Playback, TheNewKeysLeaveTheSpellKeysAsTheyWere)
{
    Press(Qt::Key_Space);
    Press(Qt::Key_Down);
    EXPECT_EQ(CurrentSpell, "Shield");
    Press(Qt::Key_End);
    EXPECT_EQ(CurrentSpell, "Healing");
    Press(Qt::Key_2);
    EXPECT_EQ(CurrentSpell, "HolyFire");
    Press(Qt::Key_Right);
    Press(Qt::Key_Left);
    Press(Qt::Key_Minus);
    EXPECT_EQ(CurrentSpell, "HolyFire");
}

} // namespace
