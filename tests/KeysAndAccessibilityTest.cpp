// The spell names chosen without a mouse: the keys of the window, and the
// names, roles and press actions a screen reader finds.
#include "Form1Fixture.h"
#include "SpellEffects.h"

#include <QAccessible>
#include <QTest>
#include <QWidget>

#include <filesystem>

namespace {

// Chooses spells in the shown window through key clicks or accessible press actions, then checks
// what was selected. A selection passes through two globals: CurrentSpell takes the spell's name
// and SpellChanged is raised, until the next tick handles the change and lowers the flag. Tests
// therefore clear the flag before an action and call Tick before they look at the highlight. The
// accessibility tests build on the same fixture, as they too need a form that is created and
// shown.
class Keyboard : public Form1Fixture {
protected:
    void SetUp() override
    {
        Form1Fixture::SetUp();
        CopySampleImages();
        Create();
        Form->Show();
    }
    void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = {}) { QTest::keyClick(Form->TopLevel(), Key, Modifiers); }
};

struct TKeyCase {
    const char* Selected; // before the key; "" for none
    Qt::Key Key;
    const char* Selects; // nullptr: the key selects nothing
};

class KeySelects : public Keyboard, public testing::WithParamInterface<TKeyCase> {};

TEST_P(KeySelects, AsAClickOnThatNameWould)
{
    // Written straight into the globals, with no tick, so a raised flag afterwards can only come
    // from the key.
    CurrentSpell = GetParam().Selected;
    SpellChanged = false;
    Press(GetParam().Key);
    // Returns early, since the checks below look the spell up by name and there is none here.
    if (!GetParam().Selects) {
        EXPECT_FALSE(SpellChanged);
        EXPECT_EQ(CurrentSpell, GetParam().Selected);
        return;
    }
    EXPECT_TRUE(SpellChanged);
    EXPECT_EQ(CurrentSpell, GetParam().Selects);
    // The highlight and the reload follow at the next tick, as for a click.
    Tick();
    EXPECT_FALSE(SpellChanged);
    const int index = SpellIndexOf(GetParam().Selects);
    // Comparing the two conditions checks both ways: the chosen caption is red and the other four
    // are not. Labels are matched by caption, so their order in this list does not matter.
    for (TLabel* label : { Form->Label6, Form->Label7, Form->Label4, Form->Label5, Form->Label3 })
        EXPECT_EQ(label->Font()->Color() == clRed, label->Caption() == SpellList[std::size_t(index)].Caption)
            << label->Caption();
}

// The order is Shield, HolyFire, Stone, Strength, Healing. With nothing selected, Down starts at
// the first and Up at the last. The ends do not wrap: Down on Healing selects Healing again and
// still raises the flag. Digits outside 1 to 5 select nothing. Tests are named by index because
// gtest accepts only letters, digits and underscores in names.
INSTANTIATE_TEST_SUITE_P(Keys, KeySelects,
    testing::Values(TKeyCase { "", Qt::Key_Down, "Shield" }, TKeyCase { "", Qt::Key_Up, "Healing" },
        TKeyCase { "Shield", Qt::Key_Down, "HolyFire" }, TKeyCase { "HolyFire", Qt::Key_Down, "Stone" },
        TKeyCase { "Healing", Qt::Key_Up, "Strength" }, TKeyCase { "Stone", Qt::Key_Up, "HolyFire" },
        TKeyCase { "Healing", Qt::Key_Down, "Healing" }, TKeyCase { "Shield", Qt::Key_Up, "Shield" },
        TKeyCase { "Stone", Qt::Key_Home, "Shield" }, TKeyCase { "", Qt::Key_End, "Healing" },
        TKeyCase { "", Qt::Key_1, "Shield" }, TKeyCase { "Shield", Qt::Key_2, "HolyFire" },
        TKeyCase { "", Qt::Key_3, "Stone" }, TKeyCase { "", Qt::Key_4, "Strength" }, TKeyCase { "", Qt::Key_5, "Healing" },
        TKeyCase { "Stone", Qt::Key_6, nullptr }, TKeyCase { "Stone", Qt::Key_0, nullptr },
        TKeyCase { "", Qt::Key_Left, nullptr }, TKeyCase { "", Qt::Key_A, nullptr }),
    [](const testing::TestParamInfo<TKeyCase>& Info) { return std::to_string(Info.index); });

// Both keys would select a spell without the modifier.
TEST_F(Keyboard, KeysWithControlOrAltSelectNothing)
{
    Press(Qt::Key_2, Qt::ControlModifier);
    Press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(SpellChanged);
    EXPECT_TRUE(CurrentSpell.empty());
}

TEST_F(Keyboard, AKeyDrawsNoNewPixel)
{
    // With Timer1 stopped and the pending work done by the two calls below, a difference between
    // the two grabs can only come from the keys.
    Form->Timer1->SetEnabled(false);
    Form->Timer2Timer(Form.get());
    Tick();
    const QImage before = Form->TopLevel()->grab().toImage();
    Press(Qt::Key_Left); // a key that selects nothing: nothing may change
    // Tab normally moves the focus in Qt, so a focus frame drawn on a widget would show up here.
    Press(Qt::Key_Tab);
    EXPECT_EQ(Form->TopLevel()->grab().toImage(), before);
}

class Accessibility : public Keyboard {};

TEST_F(Accessibility, EachSpellNameIsAPressableItemNamedByItsCaption)
{
    for (const TSpell& spell : SpellList) {
        TLabel* label = nullptr;
        for (TLabel* candidate : { Form->Label6, Form->Label7, Form->Label4, Form->Label5, Form->Label3 })
            if (candidate->Caption() == spell.Caption)
                label = candidate;
        // Stops here if no label carries the caption, before the pointer is used.
        ASSERT_NE(label, nullptr) << spell.Caption;
        // Qt keeps and owns the interface, so it must not be deleted here.
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(label->Widget());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::Button) << spell.Caption;
        EXPECT_EQ(item->text(QAccessible::Name).toStdString(), spell.Caption);
        QAccessibleActionInterface* actions = item->actionInterface();
        ASSERT_NE(actions, nullptr);
        EXPECT_EQ(actions->actionNames(), QStringList { QAccessibleActionInterface::pressAction() });

        // No tick runs in this loop, so the flag would otherwise still be up from the spell
        // before.
        SpellChanged = false;
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(SpellChanged) << spell.Caption;
        // The global holds the spell's Name, while the label and the screen reader use its
        // Caption.
        EXPECT_EQ(CurrentSpell, spell.Name);
    }
}

TEST_F(Accessibility, TheHeadingAndTheNoteAreStaticTextAndTheWindowIsNamedByItsCaption)
{
    for (TLabel* label : { Form->Label2, Form->Label8 }) {
        QAccessibleInterface* text = QAccessible::queryAccessibleInterface(label->Widget());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->role(), QAccessible::StaticText);
        EXPECT_EQ(text->text(QAccessible::Name).toStdString(), label->Caption());
        // Plain texts do have an action interface, but its list is empty: a null pointer would
        // fail here.
        ASSERT_NE(text->actionInterface(), nullptr);
        EXPECT_TRUE(text->actionInterface()->actionNames().isEmpty());
    }
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Form->TopLevel());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(QAccessible::Name).toStdString(), "Kestrin Spell Effect Preview 1");
    // The five names and the two texts are among what the window holds.
    int found = 0;
    // Walks the whole accessible tree with a stack of its own, starting at the window, so names
    // nested at any depth are found.
    std::vector<QAccessibleInterface*> pending { window };
    while (!pending.empty()) {
        QAccessibleInterface* node = pending.back();
        pending.pop_back();
        found += node->role() == QAccessible::Button || node->role() == QAccessible::StaticText;
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
    }
    // Five names and two texts make 7. More are allowed, so another button or text in the window
    // does not break the test.
    EXPECT_GE(found, 7);
}

} // namespace
