// A spells file in the window: its spells listed below the five, the window
// grown to hold them, each selected by a click or a key and heard as a
// button, and the list rebuilt after a save.
#include "Form1Fixture.h"
#include "QtWait.h"
#include "TFileWatcher.h"

#include <QAccessible>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

void WriteText(const std::string& File, const std::string& Text)
{
    WriteFile(File, std::vector<std::uint8_t>(Text.begin(), Text.end()));
}

// Step must end in a newline, since the next [[spell]] header follows it directly. Names go
// between quotes unescaped, so they must hold no quotes or backslashes.
std::string SpellsNamed(const std::vector<std::string>& Names, const std::string& Step = "effect = \"grey\"\n")
{
    std::string text;
    for (const std::string& name : Names)
        text += "[[spell]]\nname = \"" + name + "\"\n[[spell.step]]\n" + Step;
    return text;
}

class SpellsFileWindow : public Form1Fixture {
protected:
    // The window is not made here: each test calls Create itself, so that it can first put a
    // spells file in place, or leave it out.
    void SetUp() override
    {
        Form1Fixture::SetUp();
        CopySampleImages();
    }

    // Reads the captions from the labels as they stand now, in list order, so it shows what the
    // window displays and not what the file says.
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        for (TLabel* label : Form->SpellFileLabels)
            captions.push_back(label->Caption());
        return captions;
    }

    // The point is counted from the label's own top left corner, so it must stay within a label of
    // one short caption.
    void Click(TLabel* Label) { QTest::mouseClick(Label->Widget(), Qt::LeftButton, {}, QPoint(3, 5)); }
    // Keys go to the window and not to a label, so no label needs the focus.
    void Press(int Key) { QTest::keyClick(Form->Window(), Qt::Key(Key)); }

    // Waits until the watcher has run after a save.
    bool WaitForList(const std::vector<std::string>& Expected)
    {
        // Captions looks the labels up afresh at each call, so no label is held on to while the
        // list is rebuilt. The wait is at most 3000 milliseconds.
        return RunEventsUntil([&] { return Captions() == Expected; }, 3000);
    }
};

TEST_F(SpellsFileWindow, WithoutAFileNothingMoves)
{
    Create();
    EXPECT_TRUE(Form->SpellFileLabels.empty());
    // These sizes, 343 by 263 with Label8 at 216, are the base to which the other tests add 24 for
    // each listed spell.
    EXPECT_EQ(Form->ClientWidth(), 343);
    EXPECT_EQ(Form->ClientHeight(), 263);
    EXPECT_EQ(Form->Label8->Top(), 216);
}

TEST_F(SpellsFileWindow, TheFilesSpellsStandBelowHealingAndTheWindowGrows)
{
    WriteText("spells.toml", SpellsNamed({ "Hit Flash", "Poison", "Ramp" }));
    Create();
    ASSERT_EQ(Captions(), (std::vector<std::string> { "Hit Flash", "Poison", "Ramp" }));
    for (std::size_t i = 0; i < 3; ++i) {
        // Rows are 24 apart starting at 160, so the three stand at 160, 184 and 208. Label3 is the
        // pattern for their left edge and font.
        EXPECT_EQ(Form->SpellFileLabels[i]->Top(), 160 + 24 * int(i));
        EXPECT_EQ(Form->SpellFileLabels[i]->Left(), Form->Label3->Left());
        EXPECT_EQ(Form->SpellFileLabels[i]->Font()->Name(), Form->Label3->Font()->Name());
        EXPECT_EQ(Form->SpellFileLabels[i]->Font()->Height(), Form->Label3->Font()->Height());
    }
    // Three rows of 24 make 72: the window grows to 335, and Label8 moves down by as much, to 288.
    EXPECT_EQ(Form->ClientHeight(), 263 + 72);
    EXPECT_EQ(Form->Label8->Top(), 216 + 72);

    Click(Form->SpellFileLabels[1]);
    // The click sets the selection at once, while the red of the selected label is checked only
    // after a tick.
    EXPECT_EQ(CurrentSpell, "Poison");
    EXPECT_TRUE(SpellChanged);
    Tick();
    EXPECT_EQ(Form->SpellFileLabels[1]->Font()->Color(), clRed);
    EXPECT_NE(Form->SpellFileLabels[0]->Font()->Color(), clRed);
    EXPECT_NE(Form->Label3->Font()->Color(), clRed);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(SpellsFileWindow, KeysSixToNineAndTheArrowsCoverTheWholeList)
{
    // Five spells follow the five built-in ones, so the digits 6 to 9 reach only the first four.
    // S10 has no digit and is reached with Down or End.
    WriteText("spells.toml", SpellsNamed({ "S6", "S7", "S8", "S9", "S10" }));
    Create();
    Press(Qt::Key_6);
    EXPECT_EQ(CurrentSpell, "S6");
    Press(Qt::Key_9);
    EXPECT_EQ(CurrentSpell, "S9");
    Press(Qt::Key_Down);
    EXPECT_EQ(CurrentSpell, "S10");
    Press(Qt::Key_Home);
    EXPECT_EQ(CurrentSpell, "Shield");
    Press(Qt::Key_Up);
    // Up on the first spell stays there: the list does not wrap round.
    EXPECT_EQ(CurrentSpell, "Shield");
    Press(Qt::Key_End);
    EXPECT_EQ(CurrentSpell, "S10");
    Press(Qt::Key_Up);
    EXPECT_EQ(CurrentSpell, "S9");
    Press(Qt::Key_5);
    // The digits of the built-in spells keep their meaning when a file adds to the list.
    EXPECT_EQ(CurrentSpell, "Healing");
}

TEST_F(SpellsFileWindow, ScreenReadersHearTheFilesSpellsAsButtons)
{
    WriteText("spells.toml", SpellsNamed({ "Hit Flash" }));
    Create();
    QAccessibleInterface* name = QAccessible::queryAccessibleInterface(Form->SpellFileLabels[0]->Widget());
    // Stops here when the label has no accessible interface, as the next lines would go through a
    // null pointer.
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->role(), QAccessible::Button);
    EXPECT_EQ(name->text(QAccessible::Name).toStdString(), "Hit Flash");
}

TEST_F(SpellsFileWindow, ASaveRebuildsTheListAndRestartsTheSelectedSpell)
{
    WriteText("spells.toml", SpellsNamed({ "Keep", "Go" }));
    Create();
    Click(Form->SpellFileLabels[0]);
    Tick();
    // The tick has used up the flag, so finding it set again further down can only be the work of
    // the reload.
    EXPECT_FALSE(SpellChanged);
    // "Keep" moves from the first place to the second and gets another effect, which shows that
    // the selection follows the name, not the position.
    WriteText("spells.toml", SpellsNamed({ "New", "Keep", "Third" }, "effect = \"invert\"\n"));
    ASSERT_TRUE(WaitForList({ "New", "Keep", "Third" }));
    EXPECT_EQ(Form->ClientHeight(), 263 + 72);
    EXPECT_EQ(Form->Label8->Top(), 216 + 72);
    EXPECT_EQ(CurrentSpell, "Keep");
    EXPECT_TRUE(SpellChanged) << "the changed spell starts over from the sprite";
    Tick();
    EXPECT_EQ(Form->State.SpellRun.Spell().Steps[0].Effect, TEffect::Invert) << "the new steps run";
    EXPECT_EQ(Form->SpellFileLabels[1]->Font()->Color(), clRed);

    // A spell that is gone leaves no spell selected.
    WriteText("spells.toml", SpellsNamed({ "New" }));
    ASSERT_TRUE(WaitForList({ "New" }));
    EXPECT_EQ(CurrentSpell, "");
    // Checked without a tick in between: the reload itself ends the run of the spell that is gone.
    EXPECT_FALSE(Form->State.SpellRun.HasSpell());
    EXPECT_EQ(Form->ClientHeight(), 263 + 24);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(SpellsFileWindow, AFileThatAppearsBesideTheSpriteIsListed)
{
    // There is no file yet when the window is made, so the place where it would be has to be
    // watched all the same.
    Create();
    WriteText("spells.toml", SpellsNamed({ "Late" }));
    EXPECT_TRUE(WaitForList({ "Late" }));
}

TEST_F(SpellsFileWindow, ABrokenSaveGivesOneReportWithItsPlaceAndTheLastGoodSpellsStay)
{
    WriteText("spells.toml", SpellsNamed({ "Good" }));
    Create();
    Click(Form->SpellFileLabels[0]);
    Tick();
    WriteText("spells.toml", "[[spell]]\nname = \"Good\"\n[[spell.step]]\neffect = \"tint\"\ncolour = \"#12345\"\n");
    // The list should not change, so there is no condition to wait for. The wait runs a second
    // past RetryTime, so that a repeated report would show up as well.
    RunEventsFor(int(TFileWatcher::RetryTime.count()) + 1000);
    EXPECT_EQ(Errors, (std::vector<std::string> { "spells.toml:5:10: 'colour' must be a colour \"#rrggbb\"" }));
    EXPECT_EQ(Captions(), (std::vector<std::string> { "Good" }));
    EXPECT_EQ(CurrentSpell, "Good");
    EXPECT_TRUE(Form->State.SpellRun.HasSpell());
}

// A spells file beside the sprite is read unasked: one nested forty
// thousand deep, at start-up or saved over a good one, gives one report
// naming its depth, and the window goes on with the spells it had.
TEST_F(SpellsFileWindow, ADeeplyNestedFileBesideTheSpriteIsReportedAndTheWindowGoesOn)
{
    const std::string deep = "a" + [] {
        std::string parts;
        for (int i = 0; i < 40000; ++i)
            parts += ".a";
        return parts;
    }() + " = 1\n";
    const std::string says = "spells.toml:1:1: its tables and arrays nest 40000 levels deep; at most 256 are read";
    WriteText("spells.toml", deep);
    Create();
    RunEventsFor(int(TFileWatcher::RetryTime.count()) + 1000);
    EXPECT_EQ(Errors, std::vector<std::string> { says });
    EXPECT_TRUE(Form->SpellFileLabels.empty());
    // Emptied so that the report on the later save is counted by itself.
    Errors.clear();
    WriteText("spells.toml", SpellsNamed({ "Good" }));
    ASSERT_TRUE(WaitForList({ "Good" }));
    WriteText("spells.toml", deep);
    RunEventsFor(int(TFileWatcher::RetryTime.count()) + 1000);
    EXPECT_EQ(Errors, std::vector<std::string> { says });
    EXPECT_EQ(Captions(), (std::vector<std::string> { "Good" }));
    // The window must still be able to run a tick after the refused save.
    Tick();
}

TEST_F(SpellsFileWindow, ASpellsFileNamedOnTheCommandLineIsUsed)
{
    std::filesystem::create_directories("elsewhere");
    WriteText("elsewhere/mine.toml", SpellsNamed({ "Mine" }));
    // Both files exist, so the single caption shows that the named file replaces the one beside
    // the sprite and is not added to it.
    WriteText("spells.toml", SpellsNamed({ "Beside" }));
    // Must be set before Create, which reads the list.
    SpellsFile = "elsewhere/mine.toml";
    Create();
    EXPECT_EQ(Captions(), (std::vector<std::string> { "Mine" }));
    // Cleared so that the name does not stay set after this test. The check above is an EXPECT, so
    // this line is reached even when it fails.
    SpellsFile.clear();
}

} // namespace
