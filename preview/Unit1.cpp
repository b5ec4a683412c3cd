#include "Unit1.h"

#include "SpellLabels.h"
#include "SpellTick.h"

#include <algorithm>
#include <exception>

TForm1* Form1 = nullptr;
std::unique_ptr<TBitmap> FrameBuffer;
std::unique_ptr<TBitmap> Sprite;
std::unique_ptr<TBitmap> Tile;
PixelArray SpriteRows;
bool SpellChanged = false;
std::string CurrentSpell;
std::string SpriteFile = "player.bmp";
std::string TileFile = "tile.bmp";
std::unique_ptr<TBitmap> NewSprite;

namespace {

bool Loaded(const std::unique_ptr<TBitmap>& Bitmap) { return Bitmap && Bitmap->Width() > 0; }

bool StartUpComplete() { return Loaded(Sprite) && Loaded(Tile) && Loaded(FrameBuffer); }

// Start-up's loads, in start-up's order, for every bitmap that has no image
// yet: all three at start-up, and after a failed start-up whatever it could
// not load. Stops at the first load that throws. A load rebuilds the row
// table that points into the pixels it replaced before anything else runs.
// Returns whether this call loaded the tile.
bool LoadMissingImages(TForm1& Form)
{
    bool tileLoaded = false;
    if (!Loaded(Sprite)) {
        Sprite->LoadFromFile(SpriteFile);
        FillPixelArray(SpriteRows, *Sprite);
    }
    if (!Loaded(Tile)) {
        Tile->LoadFromFile(TileFile);
        tileLoaded = true;
    }
    if (!Loaded(FrameBuffer))
        FrameBuffer->LoadFromFile(SpriteFile);
    if (tileLoaded && !Form.Timer2->Enabled())
        DrawFloor(*Form.Canvas(), *Tile); // late: the floor was never drawn
    return tileLoaded;
}

// What a click on a spell name does: the next tick reloads the sprite and
// restarts the spell. When a failed reload has stopped the animation, the
// timer runs again, so that the next tick tries once more.
void SelectSpell(TForm1& Form, std::string_view Name)
{
    if (!Name.empty())
        CurrentSpell = Name;
    SpellChanged = true;
    if (!Form.Timer1->Enabled())
        Form.Timer1->SetEnabled(true);
}

void HighlightSelectedSpell(TForm1& Form)
{
    for (const TSpell& spell : SpellList)
        SpellLabelOf(Form, spell)->Font()->SetColor(CurrentSpell == spell.Name ? clRed : Form.Label2->Font()->Color());
}

// The spell a key picks: the one above or below the selected one (from none,
// Down the first and Up the last), the first or the last, or the one at a
// digit's place in the list; -1 for any other key.
int SpellForKey(unsigned short Key, int Selected)
{
    const int last = int(SpellList.size()) - 1;
    switch (Key) {
    case VK_UP:
        return Selected < 0 ? last : std::max(Selected - 1, 0);
    case VK_DOWN:
        return Selected < 0 ? 0 : std::min(Selected + 1, last);
    case VK_HOME:
        return 0;
    case VK_END:
        return last;
    default:
        break;
    }
    if (Key >= '1' && Key <= '0' + SpellList.size())
        return Key - '1';
    return -1;
}

void ReloadSpriteAfterSelection(TForm1& Form)
{
    if (!SpellChanged)
        return;
    Form.Timer1->SetEnabled(false);
    LoadMissingImages(Form);
    if (NewSprite) {
        Sprite->Assign(*NewSprite);
        FillPixelArray(SpriteRows, *Sprite);
        NewSprite.reset();
    } else {
        try {
            ReloadSprite(*Sprite, SpriteRows, SpriteFile);
        } catch (const std::exception&) {
            // Perhaps caught in the middle of a save: the last good sprite
            // stays, and the file gets the watcher's retries, as after a
            // save; its trouble is reported once, if it stays.
            Form.FileWatcher1->Retry();
        }
    }
    RedrawFloorOver(*Form.Canvas(), FitFrameToSprite(*FrameBuffer, *Sprite), *Tile, Form.Color());
    SpellChanged = false;
    Form.Timer1->SetEnabled(true);
}

} // namespace

void TForm1::FormCreate(TObject*)
{
    SpellChanged = false;
    Sprite = std::make_unique<TBitmap>();
    Sprite->SetTransparentColor(clWhite);
    Sprite->SetTransparent(true);
    Tile = std::make_unique<TBitmap>();
    Tile->SetMatte(Color()); // a transparent pixel of a tile shows the form
    FrameBuffer = std::make_unique<TBitmap>();
    FrameBuffer->SetTransparentColor(clWhite);
    FrameBuffer->SetTransparent(true);
    FileWatcher1->SetFileName(SpriteFile);
    FileWatcher2->SetFileName(TileFile);
    LoadMissingImages(*this);
}

// One animation tick, in five phases. Until every image has loaded, the
// ticks compose nothing.
void TForm1::Button1Click(TObject*)
{
    HighlightSelectedSpell(*this);
    ReloadSpriteAfterSelection(*this);
    if (!StartUpComplete())
        return;
    ApplySpell(*Sprite, SpriteRows, CurrentSpell);
    ComposeAndDrawFrame(*FrameBuffer, *Tile, *Sprite, *Canvas());
}

// The floor: 6 columns of 5 tiles, column by column, 40 pixels apart.
void TForm1::Timer2Timer(TObject*)
{
    if (Loaded(Tile))
        DrawFloor(*Canvas(), *Tile);
    Timer2->SetEnabled(false);
}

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

void TForm1::Label6Click(TObject*) { SelectSpell(*this, SpellOfLabel("Label6")); }

void TForm1::Label7Click(TObject*) { SelectSpell(*this, SpellOfLabel("Label7")); }

void TForm1::Label4Click(TObject*) { SelectSpell(*this, SpellOfLabel("Label4")); }

void TForm1::Label5Click(TObject*) { SelectSpell(*this, SpellOfLabel("Label5")); }

void TForm1::Label3Click(TObject*) { SelectSpell(*this, SpellOfLabel("Label3")); }

// A key picks a spell exactly as a click on its name would: through that
// label's own handler.
void TForm1::FormKeyDown(TObject*, unsigned short& Key, TShiftState Shift)
{
    if (Shift & (ssCtrl | ssAlt))
        return;
    const int spell = SpellForKey(Key, SpellIndexOf(CurrentSpell));
    if (spell < 0)
        return;
    const TSpellLabelSlot& slot = SpellLabelSlotOf(SpellList[std::size_t(spell)]);
    (this->*slot.Click)(this->*slot.Label);
    Key = 0;
}

// Throws while the file is not yet a whole image; the watcher tries again.
void TForm1::FileWatcher1Change(TObject*)
{
    LoadMissingImages(*this);
    auto saved = std::make_unique<TBitmap>();
    saved->LoadFromFile(SpriteFile);
    NewSprite = std::move(saved);
    SelectSpell(*this, {}); // the selected spell, or none yet
}

void TForm1::FileWatcher2Change(TObject*)
{
    if (!LoadMissingImages(*this)) {
        // A smaller tile must not leave the old floor showing in its gaps.
        const TRect oldFloor = FloorArea(*Tile);
        Tile->LoadFromFile(TileFile);
        RedrawFloorOver(*Canvas(), oldFloor, *Tile, Color());
    }
}
