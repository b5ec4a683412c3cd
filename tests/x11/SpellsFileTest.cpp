// The real program with a spells file beside the sprite: its spells listed,
// clicked and shown exactly as spell-frames renders them, a save shown at
// once, a broken save reported once with its place, and keys 6 to 9.
#include "RealWindowFixture.h"
#include "RunProgram.h"

#include <functional>

namespace {

// A ramp and a tint do not change from tick to tick: every frame of them
// is the same, so that one frame of spell-frames tells what the window shows.
const char* const SampleSpells = R"(
[[spell]]
name = "Stone Ramp"
[[spell.step]]
effect = "ramp"
colours = ["#202028", "#606068", "#a0a0a8", "#e0e0e8"]

[[spell]]
name = "Glow"
[[spell.step]]
effect = "tint"
colour = "#ff0000"
amount = 0.0

[[spell]]
name = "Turn"
[[spell.step]]
effect = "cycle"

[[spell]]
name = "Ninth"
[[spell.step]]
effect = "invert"
)";

class SpellsFile : public RealWindow {
protected:
    void WriteSpells(const std::string& Text) const
    {
        const auto part = folder_.Path() / "spells.toml.part";
        WriteFile(part, std::vector<std::uint8_t>(Text.begin(), Text.end()));
        std::filesystem::rename(part, folder_.Path() / "spells.toml");
    }

    // The file's spell I (0 for the sixth in the list) as it stands in the window.
    static TSpellLabel FileSpell(int I) { return { "", 160 + 24 * I, 30 }; }

    bool IsRed(const TXvfb::TGeometry& At, TSpellLabel Label) const
    {
        const TRefImage name = X->Screenshot(At.X + 264, At.Y + Label.Top, Label.Width, 13);
        return std::find(name.Pixels.begin(), name.Pixels.end(), TBgrPixel { 0, 0, 255 }) != name.Pixels.end();
    }

    // What the window shows of the frame: the sprite's 32 x 40 at (100, 100).
    TRefImage Frame(const TXvfb::TGeometry& At) const { return X->Screenshot(At.X + 100, At.Y + 100, 32, 40); }

    // The frame spell-frames renders at the given tick of Spell.
    TRefImage RenderedFrame(const std::string& Spell, int Tick) const
    {
        const TProgramResult run = RunProgram(KESTRIN_SPELL_FRAMES,
            { "--spell", Spell, "--ticks", std::to_string(Tick), "--frames", "rendered" }, folder_.Path());
        EXPECT_EQ(run.ExitStatus, 0) << run.Err;
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", Tick);
        return Load(folder_.Path() / "rendered" / name);
    }

    bool WaitFor(const std::function<bool()>& Done, std::chrono::milliseconds Timeout) const
    {
        const auto end = std::chrono::steady_clock::now() + Timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (Done())
                return true;
            Pause(10ms);
        }
        return Done();
    }
};

TEST_F(SpellsFile, ItsSpellsAreListedClickedAndShownAsSpellFramesRendersThem)
{
    WriteSpells(SampleSpells);
    Start();
    const TXvfb::TGeometry at = MainWindow();
    EXPECT_EQ(at.Height, 263 + 4 * 24) << "the window grows by 24 pixels a spell";
    ClickSpell(at, FileSpell(0));
    const TRefImage expected = RenderedFrame("Stone Ramp", 2);
    EXPECT_TRUE(WaitFor([&] { return Frame(at) == expected; }, 3s)) << "the ramp as spell-frames renders it";
    EXPECT_TRUE(IsRed(at, FileSpell(0)));
    EXPECT_FALSE(IsRed(at, Healing));
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty());
}

TEST_F(SpellsFile, ASaveThatChangesAnAmountShowsWithinAQuarterSecond)
{
    WriteSpells(SampleSpells);
    Start();
    const TXvfb::TGeometry at = MainWindow();
    ClickSpell(at, FileSpell(1));
    Pause(300ms);
    const TRefImage before = Frame(at);
    std::string stronger = SampleSpells;
    stronger.replace(stronger.find("amount = 0.0"), 12, "amount = 1.0");
    WriteSpells(stronger);
    const auto saved = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return !(Frame(at) == before); }, 3s)) << "the change did not show";
    const auto shownAfter = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - saved);
    EXPECT_LT(shownAfter.count(), 250) << "the change showed after " << shownAfter.count() << " ms";
    EXPECT_TRUE(WaitFor([&] { return Frame(at) == RenderedFrame("Glow", 2); }, 3s)) << "not the new amount's frame";
}

TEST_F(SpellsFile, ABrokenSaveGivesOneBoxWithLineAndColumnAndTheOldSpellsRunOn)
{
    WriteSpells(SampleSpells);
    Start();
    const TXvfb::TGeometry at = MainWindow();
    ClickSpell(at, FileSpell(2)); // Turn: colours cycle with period three
    Pause(300ms);
    WriteSpells("[[spell]]\nname = \"Turn\"\n[[spell.step]]\neffect = \"cycle\"\nevery = 0\n");
    const Window box = X->WaitForWindow(BoxTitle, 10s);
    ASSERT_NE(box, 0u) << "no error box";
    EXPECT_NE(BoxText(box).find("\nspells.toml:5:9: 'every' must be a whole number from 1 to 1000000.\n"),
        std::string::npos);
    Pause(2s);
    EXPECT_EQ(X->WindowsTitled(BoxTitle).size(), 1u) << "one box";
    CloseBox(box);
    Pause(300ms);
    EXPECT_EQ(FramesOver(at, 1500ms).size(), 3u) << "Turn stopped";
    EXPECT_TRUE(IsRed(at, FileSpell(2)));
    EXPECT_EQ(X->GeometryOf(X->WaitForWindow(MainTitle, 1s)).Height, 263 + 4 * 24) << "the last good list stays";
}

// The artist saves in their editor, which keeps the focus; each mistake's
// box stays until it is dismissed, however the one before it went.
TEST_F(SpellsFile, EveryBoxStaysUntilDismissedWhileAnotherWindowHasTheFocus)
{
    WriteSpells(SampleSpells);
    Start();
    MainWindow();
    const Window editor = X->OtherClientWindow(600, 400, 200, 150);
    ASSERT_NE(editor, 0u);
    X->Focus(editor);
    const char* const mistakes[] = { "every = 0\n", "every = -1\n", "from = \"x\"\n", "until = 0\n" };
    for (int i = 0; i < 4; ++i) {
        WriteSpells(std::string("[[spell]]\nname = \"Turn\"\n[[spell.step]]\neffect = \"cycle\"\n") + mistakes[i]);
        const Window box = X->WaitForWindow(BoxTitle, 10s);
        ASSERT_NE(box, 0u) << "no box for mistake " << i;
        Pause(2s);
        ASSERT_EQ(X->WindowsTitled(BoxTitle), (std::vector<Window> { box })) << "box " << i << " went by itself";
        // Return, Escape, the window manager's close and a click, in turn.
        // Return, Escape, the window manager's close button and Return again.
        if (i == 1)
            X->SendKey(box, "Escape");
        else if (i == 2)
            X->RequestClose(box);
        else
            X->SendKey(box, "Return");
        EXPECT_TRUE(WaitFor([&] { return X->WindowsTitled(BoxTitle).empty(); }, 3s)) << "box " << i << " stays";
    }
}

TEST_F(SpellsFile, KeysSixToNineSelectTheFilesSpells)
{
    WriteSpells(SampleSpells);
    Start();
    const TXvfb::TGeometry at = MainWindow();
    X->Focus(X->WaitForWindow(MainTitle, 1s));
    const unsigned long keys[] = { XK_6, XK_7, XK_8, XK_9 };
    for (int i = 0; i < 4; ++i) {
        X->PressKey(keys[i]);
        EXPECT_TRUE(WaitFor([&] { return IsRed(at, FileSpell(i)); }, 2s)) << "key " << 6 + i;
        for (int other = 0; other < 4; ++other)
            EXPECT_EQ(IsRed(at, FileSpell(other)), other == i) << "key " << 6 + i << ", spell " << 6 + other;
    }
}

} // namespace
