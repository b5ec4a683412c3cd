// Spells on the sprite and their selection by clicking the spell names, each
// against the model of the rules.
#include "Form1Fixture.h"
#include "QtWait.h"
#include "TFileWatcher.h"

#include <QTest>
#include <QWidget>

#include <filesystem>

namespace {

// Runs the five fixed spells on a small bitmap and compares the resulting sprite, pixel for pixel,
// with the Ref functions or with values worked out by hand. Spells::SetUp writes the images and
// creates the form. A click then only records CurrentSpell and SpellChanged, and the following
// Tick reloads player.bmp, applies the effect and colours the name, so checks on pixels or red
// names come after a Tick. The later tests remove, truncate or resize player.bmp; where the
// watcher's retries matter, they let real time pass with RunEventsFor or RunEventsUntil.
constexpr TBgrPixel W { 255, 255, 255 }, K { 0, 0, 0 };

// 7 x 6: pure red, green and blue, black, skin, a near-white, low red bytes in
// the deeper rows (so the fire wraps around), and white background.
TRefImage TestSprite()
{
    // Bytes are in blue, green, red order, so pure red is { 0, 0, 255 }. The near-white n misses
    // white by one in blue and must still count as part of the figure. The red 2 in d wraps when
    // the fire subtracts a larger row number: 2 - 3 gives 255 in a byte.
    const TBgrPixel r { 0, 0, 255 }, g { 0, 255, 0 }, b { 255, 0, 0 }, s { 140, 184, 236 }, n { 254, 255, 255 },
        d { 30, 60, 2 };
    return { 7, 6,
        {
            W, r, g, b, K, s, W, //
            r, W, s, n, d, g, b, //
            K, d, r, W, b, s, g, //
            g, d, d, s, d, W, r, //
            b, s, K, d, r, g, W, //
            r, g, b, K, s, n, d, //
        } };
}

class Spells : public Form1Fixture {
protected:
    void SetUp() override
    {
        Form1Fixture::SetUp();
        // Both images must be on disk before Create, since the form shows the sprite before any
        // spell is selected.
        WriteImage("player.bmp", TestSprite());
        std::filesystem::copy_file(std::filesystem::path(KESTRIN_ASSETS_DIR) / "tile.bmp", "tile.bmp");
        Create();
    }

    TRefImage SpriteNow() const { return RefFromBitmap(*Sprite); }

    // Any name not listed falls through to Label3, which is right for Healing but would also hide
    // a misspelt name in a test.
    TLabel* LabelOf(const std::string& Spell) const
    {
        if (Spell == "Shield")
            return Form->Label6;
        if (Spell == "HolyFire")
            return Form->Label7;
        if (Spell == "Stone")
            return Form->Label4;
        if (Spell == "Strength")
            return Form->Label5;
        return Form->Label3;
    }

    void Click(TLabel* Label) { QTest::mouseClick(Label->Widget(), Qt::LeftButton, {}, QPoint(3, 5)); }

    // Returns the labels in the order of the list below, not in the order clicked.
    std::vector<TLabel*> RedLabels() const
    {
        std::vector<TLabel*> red;
        for (TLabel* label : { Form->Label3, Form->Label4, Form->Label5, Form->Label6, Form->Label7 })
            if (label->Font()->Color() == clRed)
                red.push_back(label);
        return red;
    }
};

class EverySpell : public Spells, public testing::WithParamInterface<const char*> {};

TEST_P(EverySpell, SpriteFollowsTheModelTickAfterTick)
{
    const std::string spell = GetParam();
    Tick(2); // no spell yet: nothing changes
    EXPECT_EQ(SpriteNow(), TestSprite());
    Click(LabelOf(spell));
    TPcg32 modelRandom;
    Random = TPcg32(); // both start the sequence afresh
    TRefImage model = TestSprite();
    // Seven ticks cover two full rounds of Shield's three-tick cycle and the start of a third.
    for (int tick = 1; tick <= 7; ++tick) {
        Tick();
        // The model works on its own previous result, so a deviation is carried forward. Its
        // generator starts equal to the program's, so the spell must also make the same number of
        // draws in the same order; one extra draw shifts those that follow.
        model = RefSpellTick(model, spell, [&](int N) { return int(modelRandom.RandomInt(std::uint32_t(N))); });
        ASSERT_EQ(SpriteNow(), model) << spell << ", tick " << tick;
    }
    EXPECT_TRUE(Errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, EverySpell, testing::Values("Shield", "HolyFire", "Stone", "Strength", "Healing"));

TEST_F(Spells, ShieldReturnsEveryThirdTickAndKeepsItsEdges)
{
    Click(Form->Label6);
    const TRefImage file = TestSprite();
    for (int tick = 1; tick <= 6; ++tick) {
        Tick();
        const TRefImage now = SpriteNow();
        // Ticks 3 and 6 must equal the file, and 1, 2, 4 and 5 must differ from it. Without the
        // second half, a spell that did nothing would pass.
        EXPECT_EQ(now == file, tick % 3 == 0) << "tick " << tick;
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(now.At(x, 5), file.At(x, 5)) << "last row, tick " << tick;
        for (int y = 0; y < 6; ++y) {
            EXPECT_EQ(now.At(0, y), file.At(0, y)) << "first column, tick " << tick;
            EXPECT_EQ(now.At(6, y), file.At(6, y)) << "last column, tick " << tick;
        }
    }
}

TEST_F(Spells, StrengthAlternatesAndBlackTurnsWhiteForGood)
{
    Click(Form->Label5);
    const TRefImage file = TestSprite();
    // White is passed as the background colour and stays white. Red { 0, 0, 255 } becomes { 255,
    // 255, 0 }, while black becomes white.
    const TRefImage inverted = RefInvert(file, { 255, 255, 255 });
    Tick();
    EXPECT_EQ(SpriteNow(), inverted);
    Tick();
    TRefImage restored = file;
    // A black pixel inverted by the first tick is white and so counts as background in the second,
    // which leaves it alone. The other colours come back: { 254, 255, 255 } goes to { 1, 0, 0 }
    // and returns.
    for (TBgrPixel& p : restored.Pixels)
        if (p == K)
            p = W;
    EXPECT_EQ(SpriteNow(), restored);
    Tick();
    EXPECT_EQ(SpriteNow(), inverted);
}

TEST_F(Spells, StoneTurnsEverythingGreyOnceBorderIncluded)
{
    Click(Form->Label4);
    Tick();
    const TRefImage grey = SpriteNow();
    for (const TBgrPixel& p : grey.Pixels)
        EXPECT_TRUE(p.B == p.G && p.G == p.R);
    // The mean is 92 / 3 = 30.67, so plain truncation to 30 would fail here.
    EXPECT_EQ(grey.At(6, 5), (TBgrPixel { 31, 31, 31 })); // the corner (30, 60, 2)
    Tick(3);
    EXPECT_EQ(SpriteNow(), grey);
}

TEST_F(Spells, HolyFireChangesRedBytesOnly)
{
    Click(Form->Label7);
    Tick(5);
    const TRefImage file = TestSprite(), now = SpriteNow();
    // Guards against a spell that never ran, which would pass the blue and green checks as well.
    bool changed = false;
    for (std::size_t i = 0; i < now.Pixels.size(); ++i) {
        EXPECT_EQ(now.Pixels[i].B, file.Pixels[i].B);
        EXPECT_EQ(now.Pixels[i].G, file.Pixels[i].G);
        changed = changed || now.Pixels[i].R != file.Pixels[i].R;
    }
    EXPECT_TRUE(changed);
}

TEST_F(Spells, UnknownAndEmptyNamesChangeNothing)
{
    // The names differ from real ones by case, an inner space or a trailing space, so matching has
    // to be exact. They are set directly because no label carries them.
    for (const char* name : { "", "holyfire", "Holy Fire", "Stone ", "Bogus" }) {
        CurrentSpell = name;
        SpellChanged = true;
        Tick(3);
        EXPECT_EQ(SpriteNow(), TestSprite()) << '"' << name << '"';
        EXPECT_TRUE(RedLabels().empty()) << '"' << name << '"';
    }
}

// Fire with scripted draws, worked out by hand on a 4 x 3 sprite of red
// bytes 10 20 30 40 / 50 60 70 80 / 90 100 0 120 (blue and green 0).
class TScriptedDraws final : public TRandomSource {
public:
    explicit TScriptedDraws(std::vector<std::uint32_t> Draws)
        : draws_(std::move(Draws))
    {
    }
    // A draw beyond the script makes at() throw, and a scripted value outside the asked range
    // fails the test, so a change in the order of the draws shows up early.
    std::uint32_t RandomInt(std::uint32_t N) override
    {
        const std::uint32_t value = draws_.at(next_++);
        EXPECT_LT(value, N);
        return value;
    }
    std::size_t Used() const { return next_; }

private:
    std::vector<std::uint32_t> draws_;
    std::size_t next_ = 0;
};

TEST_F(Spells, FireReadsChangedLeftPixelsAndTheRowBelowAsItWas)
{
    auto reds = [](std::vector<std::uint8_t> Red) {
        TRefImage image { 4, 3, {} };
        for (std::uint8_t r : Red)
            image.Pixels.push_back({ 0, 0, r });
        return image;
    };
    // Replaces the 7 x 6 file after the form was created; the reload in the tick after the click
    // brings in the 4 x 3 image.
    WriteImage("player.bmp", reds({ 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0, 120 }));
    // Per pixel: dy, then dx + 1.
    TScriptedDraws draws({ 1, 1, 0, 0, 1, 2, 0, 0 });
    SetRandomSource(&draws);
    Click(Form->Label7);
    Tick();
    // The scripted source is a local object, so the shared one has to be put back before the test
    // returns.
    SetRandomSource(&Random);
    // (1,0) takes the red of (1,1) from before the tick; (2,0) takes (1,0) as
    // just changed; (1,1) takes 0 from (2,2) and wraps to 255; (2,1) takes
    // (1,1) as just changed, less its row number.
    EXPECT_EQ(SpriteNow(), reds({ 10, 60, 60, 40, 50, 255, 254, 80, 90, 100, 0, 120 }));
    // Two draws for each of four pixels: columns 1 and 2 of rows 0 and 1. The outer columns and
    // the last row draw nothing.
    EXPECT_EQ(draws.Used(), 8u);
}

TEST_F(Spells, WhitePixelsDrawNothing)
{
    // With an empty script even one draw throws, and the count below confirms that there was none.
    TScriptedDraws none({});
    WriteImage("player.bmp", { 4, 3, std::vector<TBgrPixel>(12, W) });
    SetRandomSource(&none);
    Click(Form->Label3);
    Tick(2);
    SetRandomSource(&Random);
    EXPECT_EQ(none.Used(), 0u);
}

TEST_F(Spells, ClickShowsRedAtTheNextTickOnly)
{
    Click(Form->Label4);
    EXPECT_TRUE(RedLabels().empty());
    EXPECT_EQ(SpriteNow(), TestSprite());
    Tick();
    EXPECT_EQ(RedLabels(), std::vector<TLabel*> { Form->Label4 });
    // Label2 is not a spell name, so its colour serves as the normal one for a name that is not
    // selected.
    EXPECT_EQ(Form->Label3->Font()->Color(), Form->Label2->Font()->Color());
}

TEST_F(Spells, OneRedNameAtATime)
{
    // Label7 comes up twice, so going back to a name used earlier is covered too.
    for (TLabel* label : { Form->Label6, Form->Label7, Form->Label4, Form->Label5, Form->Label3, Form->Label7 }) {
        Click(label);
        Tick();
        EXPECT_EQ(RedLabels(), std::vector<TLabel*> { label }) << label->Caption();
    }
    EXPECT_EQ(CurrentSpell, "HolyFire");
}

TEST_F(Spells, SeveralClicksBetweenTicksMakeOneReloadWithTheLast)
{
    Click(Form->Label4);
    Click(Form->Label6);
    Click(Form->Label5);
    EXPECT_EQ(CurrentSpell, "Strength");
    EXPECT_TRUE(SpellChanged);
    Tick();
    EXPECT_FALSE(SpellChanged);
    // A single inversion of the file's sprite: neither Stone nor Shield, clicked before, has left
    // a trace.
    EXPECT_EQ(SpriteNow(), RefInvert(TestSprite(), { 255, 255, 255 }));
    EXPECT_EQ(RedLabels(), std::vector<TLabel*> { Form->Label5 });
}

TEST_F(Spells, ClickingTheSelectedNameAgainRestartsItsEffect)
{
    Click(Form->Label6);
    Tick(2);
    // Shield has run two ticks here, so a third without a restart would show the file's sprite
    // again. The restart must give the result of a first tick instead.
    Click(Form->Label6);
    Tick();
    // The model needs no source of random numbers for Shield, hence the nullptr.
    EXPECT_EQ(SpriteNow(), RefSpellTick(TestSprite(), "Shield", nullptr));
    EXPECT_EQ(RedLabels(), std::vector<TLabel*> { Form->Label6 });
}

TEST_F(Spells, ReloadRestartsTheTimersPeriod)
{
    Click(Form->Label4);
    // Tick works without the timer running, so switching it off by hand makes the restart by the
    // reload visible.
    Form->Timer1->SetEnabled(false);
    Tick();
    EXPECT_TRUE(Form->Timer1->Enabled());
}

TEST_F(Spells, ClicksOutsideTheSpellNamesDoNothing)
{
    Form->Show();
    QTest::mouseClick(Form->Label2->Widget(), Qt::LeftButton, {}, QPoint(3, 5));
    QTest::mouseClick(Form->Label8->Widget(), Qt::LeftButton, {}, QPoint(30, 20));
    QTest::mouseClick(Form->Window(), Qt::LeftButton, {}, QPoint(60, 60));
    QTest::mouseClick(Form->Window(), Qt::LeftButton, {}, QPoint(264 + 45, 45)); // right of "Shield"
    EXPECT_FALSE(SpellChanged);
    EXPECT_TRUE(CurrentSpell.empty());
}

// One way to spoil player.bmp: Remove deletes it, otherwise a stub is written over it. Message is
// the exact report expected once the retries are over.
struct TReloadFailure {
    const char* Name;
    bool Remove;
    const char* Message;
};

class FailedReload : public Spells, public testing::WithParamInterface<TReloadFailure> {};

// A tick's reload that fails may have caught a save half way: the last good
// sprite stays, the animation goes on, and the file gets the watcher's two
// seconds of retries; it is reported once, and only if it stays bad.
TEST_P(FailedReload, IsRetriedAndReportedOnceIfTheFileStaysBad)
{
    Click(Form->Label6);
    Tick();
    const TRefImage before = SpriteNow();
    if (GetParam().Remove)
        std::filesystem::remove("player.bmp");
    else
        WriteFile("player.bmp", { 'B', 'M', 0, 0, 0, 0 });
    Click(Form->Label5);
    Tick();
    EXPECT_TRUE(Errors.empty()) << "reported before the retries";
    EXPECT_TRUE(Form->Timer1->Enabled());
    // The flag is cleared although the reload failed, so later ticks carry on with the animation
    // and leave the retries to the watcher.
    EXPECT_FALSE(SpellChanged);
    // The base is the sprite as Shield's first tick left it, not the image in the file.
    EXPECT_EQ(SpriteNow(), RefInvert(before, { 255, 255, 255 })) << "Strength on the last good sprite";
    EXPECT_EQ(RedLabels(), std::vector<TLabel*> { Form->Label5 });

    RunEventsFor(int(TFileWatcher::RetryTime.count()) + 800);
    EXPECT_EQ(Errors, std::vector<std::string> { GetParam().Message }) << "one report after the retries";

    // With the file back, the watcher's next attempt restarts the spell from it.
    WriteImage("player.bmp", TestSprite());
    // Nobody clicks here; the flag can only be set by the watcher when it finds the file good
    // again.
    EXPECT_TRUE(RunEventsUntil([] { return SpellChanged; }, 2000));
    Tick();
    EXPECT_EQ(Errors.size(), 1u);
    EXPECT_TRUE(Form->Timer1->Enabled());
    EXPECT_EQ(SpriteNow(), RefInvert(TestSprite(), { 255, 255, 255 }));
}

// A save caught half way by a click's reload, then completed within the
// two seconds: no report at all.
TEST_F(Spells, AClickDuringAHalfWrittenSaveGivesNoReportWhenTheSaveCompletes)
{
    Click(Form->Label6);
    Tick();
    const std::vector<std::uint8_t> whole = Bmp24(TestSprite().Width, TestSprite().Height, TestSprite().Pixels);
    // Keeps the first half of the bytes, as if the save had been interrupted there.
    WriteFile("player.bmp", std::vector<std::uint8_t>(whole.begin(), whole.begin() + long(whole.size() / 2)));
    Click(Form->Label4);
    Tick();
    // Half a second leaves the file broken for a while but well within the retry time. The longer
    // wait after the full write would bring out a late report.
    RunEventsFor(500);
    WriteFile("player.bmp", whole);
    RunEventsFor(int(TFileWatcher::RetryTime.count()) + 800);
    EXPECT_TRUE(Errors.empty());
    Tick();
    // Stone starts from the completed file, so nothing of Shield's earlier tick remains in the
    // sprite.
    EXPECT_EQ(SpriteNow(), RefGrey(TestSprite(), { 255, 255, 255 }));
}

INSTANTIATE_TEST_SUITE_P(Files, FailedReload,
    testing::Values(TReloadFailure { "missing", true, "Cannot open file player.bmp" },
        TReloadFailure { "invalid", false, "Bitmap image is not valid" }),
    [](const testing::TestParamInfo<TReloadFailure>& Info) { return std::string(Info.param.Name); });

// A reload that brings another size makes the frame that size too, loaded
// from the same file, and erases what the old frame covered.
struct TNewSize {
    // Shown only in failure messages. The test's own name is built from the index, since \"wider,
    // lower\" has characters that a test name may not contain.
    const char* Name;
    int Width, Height;
};

class ReloadOfAnotherSize : public Spells, public testing::WithParamInterface<TNewSize> {};

TEST_P(ReloadOfAnotherSize, ResizesTheFrameAndLeavesNoRemains)
{
    Form->Timer2Timer(Form.get());
    Tick(3); // the start-up frame is on the floor
    const TNewSize size = GetParam();
    TRefImage next { size.Width, size.Height, std::vector<TBgrPixel>(std::size_t(size.Width) * size.Height, { 200, 30, 60 }) };
    // A figure pixel in the far corner and a background pixel at the origin make both ends of the
    // new size count in the comparison.
    next.At(size.Width - 1, size.Height - 1) = K;
    next.At(0, 0) = W;
    WriteImage("player.bmp", next);
    Click(Form->Label4);
    Tick();
    EXPECT_EQ(Sprite->Width(), size.Width);
    EXPECT_EQ(SpriteRows.size(), std::size_t(size.Height));
    EXPECT_EQ(FrameBuffer->Width(), size.Width);
    EXPECT_EQ(FrameBuffer->Height(), size.Height);
    const TRefImage tile = LoadImage("tile.bmp");
    const TRefImage frame = RefComposeFrame(next, tile, RefGrey(next, { 255, 255, 255 }));
    // Compares the whole client area, so remains of the 7 x 6 frame show up wherever the new one
    // is smaller. At 30 x 2 that is the four rows below it, although the frame has grown wider.
    EXPECT_EQ(Client(), RefWindow(tile, frame)) << size.Name;
    EXPECT_TRUE(Errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReloadOfAnotherSize,
    testing::Values(TNewSize { "larger", 12, 9 }, TNewSize { "smaller", 4, 3 }, TNewSize { "wider, lower", 30, 2 }),
    [](const testing::TestParamInfo<TNewSize>& Info) { return std::to_string(Info.index); });

} // namespace
