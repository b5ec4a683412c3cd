// An animated character in the window: its frames in turn at their times,
// the spells on every frame, steps back through a change of frame, T and
// the status line, and a save of the sheet's data.
#include "Form1Fixture.h"
#include "PngFile.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Three 12 x 12 frames of one colour each, red, green and blue, showing
// 100, 200 and 300 ms: ticks 0 to 7 show frames 0 0 1 1 2 2 2 2.
const TBgrPixel Colours[] = { { 20, 30, 200 }, { 40, 190, 50 }, { 210, 60, 30 } };

void WriteSheet(const std::string& Durations = "100, 200, 300",
    const std::string& Tags = R"([{"name":"idle","from":0,"to":1},{"name":"strike","from":2,"to":2}])")
{
    std::vector<TBgrPixel> pixels;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 36; ++x)
            pixels.push_back(Colours[x / 12]);
    WriteFile("hero.png", PngRgba(36, 12, pixels));
    std::vector<int> ms;
    for (std::size_t at = 0; at < Durations.size();) {
        ms.push_back(std::stoi(Durations.substr(at)));
        at = Durations.find(',', at);
        at = at == std::string::npos ? Durations.size() : at + 1;
    }
    std::string frames;
    for (int i = 0; i < 3; ++i)
        frames += (i ? "," : "") + std::string(R"({"frame":{"x":)") + std::to_string(12 * i)
            + R"(,"y":0,"w":12,"h":12},"duration":)" + std::to_string(ms[std::size_t(i)]) + "}";
    const std::string data = R"({"frames":[)" + frames + R"(],"meta":{"frameTags":)" + Tags + "}}";
    WriteFile("hero.json", std::vector<std::uint8_t>(data.begin(), data.end()));
}

class CharacterWindow : public Form1Fixture {
protected:
    void SetUp() override
    {
        Form1Fixture::SetUp();
        CopySampleImages();
        WriteSheet();
        SpriteFile = "hero.png";
    }
    void Start()
    {
        Create();
        Form->Show();
        Form->Timer2Timer(Form.get());
    }
    // The colour in the middle of the frame, where the blur changes nothing.
    TBgrPixel Middle() const { return FrameArea(12, 12).At(6, 6); }
    int FrameShown() const
    {
        for (int i = 0; i < 3; ++i)
            if (Middle() == Colours[i])
                return i;
        return -1;
    }
    std::string Status() const { return Form->Label9->Visible() ? Form->Label9->Caption() : ""; }
    void Press(Qt::Key Key)
    {
        QTest::keyClick(Form->TopLevel(), Key);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->Timer3->Enabled(); }, 1000));
    }
};

TEST_F(CharacterWindow, FramesComeInTurnAtTheirTimesAndTheStatusLineNamesThem)
{
    Start();
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    std::vector<int> shown;
    std::vector<std::string> status;
    for (int tick = 0; tick < 10; ++tick) {
        Tick();
        shown.push_back(FrameShown());
        status.push_back(Status());
    }
    EXPECT_EQ(shown, (std::vector<int> { 0, 0, 1, 1, 2, 2, 2, 2, 0, 0 }));
    EXPECT_EQ(status[2], "frame 2/3");
    EXPECT_EQ(status[8], "frame 1/3");
    // A selection starts the clock again.
    CurrentSpell = "Stone";
    SpellChanged = true;
    Tick();
    const TBgrPixel grey = Middle();
    EXPECT_EQ(grey.R, grey.G);
    EXPECT_EQ(grey.G, grey.B);
    EXPECT_EQ(Status(), "frame 1/3");
}

TEST_F(CharacterWindow, ASpellChangesEveryFrameSoEachShowsTheSameBuildUp)
{
    Start();
    CurrentSpell = "Strength";
    SpellChanged = true;
    // Strength inverts at every tick: ticks 0, 2, 4, 6 show their frame
    // inverted, 1, 3, 5, 7 as loaded, whichever frame it is.
    for (int tick = 0; tick < 8; ++tick) {
        Tick();
        const TBgrPixel loaded = Colours[tick < 2 ? 0 : tick < 4 ? 1 : 2];
        const TBgrPixel inverted { std::uint8_t(255 - loaded.B), std::uint8_t(255 - loaded.G), std::uint8_t(255 - loaded.R) };
        EXPECT_EQ(Middle(), tick % 2 == 0 ? inverted : loaded) << "tick " << tick;
    }
}

TEST_F(CharacterWindow, StepsBackShowTheSameFramesAcrossAChangeOfFrame)
{
    Start();
    CurrentSpell = "Healing";
    SpellChanged = true;
    std::vector<TRefImage> frames;
    for (int tick = 0; tick < 20; ++tick) {
        Tick();
        frames.push_back(FrameArea(12, 12));
    }
    Press(Qt::Key_Space);
    for (int tick = 18; tick >= 0; --tick) {
        Press(Qt::Key_Left);
        ASSERT_EQ(FrameArea(12, 12), frames[std::size_t(tick)]) << "back to tick " << tick;
    }
    for (int tick = 1; tick < 20; ++tick) {
        Press(Qt::Key_Right);
        ASSERT_EQ(FrameArea(12, 12), frames[std::size_t(tick)]) << "on to tick " << tick;
    }
    EXPECT_EQ(Status(), "Paused at tick 19 \u00B7 frame 2/3"); // 1425 ms: 225 into the loop
}

TEST_F(CharacterWindow, TPlaysEachTagInTurnThenEveryFrame)
{
    Start();
    Tick();
    Press(Qt::Key_T);
    Tick();
    EXPECT_EQ(Status(), "idle 1/2");
    Tick(2);
    EXPECT_EQ(FrameShown(), 1);
    EXPECT_EQ(Status(), "idle 2/2");
    Press(Qt::Key_T); // "strike" is one frame: a still sprite, no line
    Tick(3);
    EXPECT_EQ(FrameShown(), 2);
    EXPECT_EQ(Status(), "");
    Press(Qt::Key_T); // past the last tag: every frame again
    Tick();
    EXPECT_EQ(Status(), "frame 1/3");
    EXPECT_TRUE(Errors.empty());
}

TEST_F(CharacterWindow, ASaveOfTheSheetsDataIsSeenAsASaveOfTheSprite)
{
    Start();
    Tick(3);
    EXPECT_EQ(FrameShown(), 1);
    WriteSheet("400, 100, 100");
    Form->FileWatcher4Change(Form.get());
    std::vector<int> shown;
    for (int tick = 0; tick < 6; ++tick) {
        Tick();
        shown.push_back(FrameShown());
    }
    EXPECT_EQ(shown, (std::vector<int> { 0, 0, 0, 0, 0, 0 }));
    Tick();
    EXPECT_EQ(FrameShown(), 1); // tick 6 at 450 ms
    Tick();
    EXPECT_EQ(FrameShown(), 2);
}

TEST_F(CharacterWindow, AnUnknownTagGivesOneBox)
{
    CharacterTag = "run";
    Start();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "hero.png: no tag \"run\"; its tags are idle, strike.");
}

} // namespace
