// The form's handlers: each passes its event to the preview's controller,
// which draws on the form and sets its timers and labels.
#include "Unit1.h"

#include "SpellLabels.h"

TForm1* Form1 = nullptr;
std::unique_ptr<TBitmap> FrameBuffer;
std::unique_ptr<TBitmap> Sprite;
std::unique_ptr<TBitmap> Tile;
PixelArray SpriteRows;
bool SpellChanged = false;
std::string CurrentSpell;
std::string SpriteFile = "player.bmp";
std::string TileFile = "tile.bmp";
TCharacterOptions CharacterOptions;
std::string CharacterTag;
std::string SpellsFile;
bool FitLayout = false;
int StartZoom = 1;

namespace {

// The name of the spell whose label is Label.
std::string_view SpellOfLabel(std::string_view Label)
{
    for (const TSpell& spell : SpellList)
        if (spell.Label == Label)
            return spell.Name;
    return {};
}

} // namespace

void TForm1::FormCreate(TObject*) { Controller.Create(); }

void TForm1::Button1Click(TObject*) { Controller.Tick(); }

void TForm1::Timer2Timer(TObject*) { Controller.DrawFloorNow(); }

void TForm1::Timer3Timer(TObject*) { Controller.StepBackNow(); }

void TForm1::Label6Click(TObject*) { Controller.Select(SpellOfLabel("Label6")); }

void TForm1::Label7Click(TObject*) { Controller.Select(SpellOfLabel("Label7")); }

void TForm1::Label4Click(TObject*) { Controller.Select(SpellOfLabel("Label4")); }

void TForm1::Label5Click(TObject*) { Controller.Select(SpellOfLabel("Label5")); }

void TForm1::Label3Click(TObject*) { Controller.Select(SpellOfLabel("Label3")); }

void TForm1::SpellFileLabelClick(TObject* Sender)
{
    for (std::size_t i = 0; i < SpellFileLabels.size(); ++i)
        if (SpellFileLabels[i] == Sender)
            Controller.Select(State.Spellbook.Spells()[SpellList.size() + i].Name);
}

// A key picks a spell exactly as a click on its name would: through that
// label's own handler. Others pause, step, change the pace or, with Ctrl,
// the zoom.
void TForm1::FormKeyDown(TObject*, unsigned short& Key, TShiftState Shift)
{
    if (Controller.Key(Key, Shift)) {
        Key = 0;
        return;
    }
    if (Shift & (ssAlt | ssCtrl))
        return;
    const int spell = Controller.SpellForKey(Key);
    if (spell < 0)
        return;
    if (std::size_t(spell) < SpellList.size()) {
        const TSpellLabelSlot& slot = SpellLabelSlotOf(SpellList[std::size_t(spell)]);
        (this->*slot.Click)(this->*slot.Label);
    } else {
        SpellFileLabelClick(SpellFileLabels[std::size_t(spell) - SpellList.size()]);
    }
    Key = 0;
}

void TForm1::FormMouseWheel(TObject*, TShiftState Shift, int WheelDelta, bool& Handled)
{
    if (Controller.Wheel(Shift, WheelDelta))
        Handled = true;
}

void TForm1::FileWatcher1Change(TObject*) { Controller.SpriteSaved(); }

void TForm1::FileWatcher1GiveUp(TObject*) { Controller.SpriteGaveUp(); }

// The sheet's data is part of the sprite.
void TForm1::FileWatcher4Change(TObject*) { Controller.SpriteSaved(); }

void TForm1::FileWatcher2Change(TObject*) { Controller.TileSaved(); }

void TForm1::FileWatcher3Change(TObject*) { Controller.SpellsSaved(); }
