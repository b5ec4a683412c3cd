#include "Unit1.h"

#include "BitmapErrors.h"
#include "CharacterErrors.h"
#include "FileBytes.h"
#include "PrintableText.h"
#include "SpellLabels.h"
#include "SpellTick.h"
#include "SpellsFile.h"
#include "Unit1Playback.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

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

bool Loaded(const std::unique_ptr<TBitmap>& Bitmap) { return Bitmap && Bitmap->Width() > 0; }

const TBitmap* SpellTickOnSprite(TForm1& Form, int Tick)
{
    if (!Form.State.Character.Animated())
        return Form.State.SpellRun.Tick(*Sprite, SpriteRows);
    const TBitmap* shown = Form.State.Character.Tick(Form.State.SpellRun, Tick);
    Sprite->Assign(Form.State.Character.Current());
    FillPixelArray(SpriteRows, *Sprite);
    return shown == &Form.State.Character.Current() ? Sprite.get() : shown;
}

void StartSpellOnSprite(TForm1& Form)
{
    const TSpellDefinition* spell = Form.State.Spellbook.Find(CurrentSpell);
    if (Form.State.Character.Animated())
        Form.State.Character.Start(Form.State.SpellRun, spell);
    else
        Form.State.SpellRun.Start(spell, *Sprite);
}

bool StartUpComplete() { return Loaded(Sprite) && Loaded(Tile) && Loaded(FrameBuffer); }

void TakeCharacter(TForm1& Form, TCharacter Read)
{
    const std::vector<TFrameTag> tags = Read.Tags;
    bool loaded = false;
    try {
        loaded = Form.State.Character.Load(std::move(Read), Form.State.Tag);
    } catch (const std::bad_alloc&) {
        throw EFileTooLargeToHold(SpriteFile);
    }
    if (!loaded)
        throw ECharacterFileError(SpriteFile,
            "no tag \"" + QuotedText(Form.State.Tag) + "\""
                + (tags.empty() ? std::string(": it has no tags") : "; its tags are " + QuotedText(TagNames(tags))));
    Sprite->Assign(Form.State.Character.Loaded(Form.State.Character.FrameAt(0)));
    FillPixelArray(SpriteRows, *Sprite);
}

namespace {

// The sprite's files (the sprite, and the sheet's data beside it) read as a character.
TCharacter ReadSpriteFiles() { return ReadCharacter(SpriteFile, CharacterOptions, Sprite->Matte()); }

// Start-up's loads, in start-up's order, for every bitmap that has no image
// yet: all three at start-up, and after a failed start-up whatever it could
// not load. Stops at the first load that throws. A load rebuilds the row
// table that points into the pixels it replaced before anything else runs.
// Returns whether this call loaded the tile.
bool LoadMissingImages(TForm1& Form)
{
    bool tileLoaded = false;
    if (!Loaded(Sprite))
        TakeCharacter(Form, ReadSpriteFiles());
    if (!Loaded(Tile)) {
        Tile->LoadFromFile(TileFile);
        tileLoaded = true;
    }
    if (!Loaded(FrameBuffer)) {
        // As loaded from the sprite's file: the frame its first tick shows.
        if (Form.State.Character.Count() == 0)
            TakeCharacter(Form, ReadSpriteFiles());
        FrameBuffer->Assign(Form.State.Character.Loaded(Form.State.Character.FrameAt(0)));
    }
    if (tileLoaded && !Form.Timer2->Enabled())
        DrawFloor(*Form.Canvas(), *Tile, Form.State.Layout); // late: the floor was never drawn
    UpdateLayout(Form); // a layout fitted to the art takes its sizes
    return tileLoaded;
}

// What a click on a spell name does: the next tick reloads the sprite and
// restarts the spell; while paused, that tick runs at once. When a failed
// reload has stopped the animation, the timer runs again, so that the next
// tick tries once more.
void SelectSpell(TForm1& Form, std::string_view Name)
{
    CancelStepBack(Form);
    CurrentSpell = Name;
    SpellChanged = true;
    if (Form.State.Playback.Paused)
        Form.Button1Click(&Form);
    else if (!Form.Timer1->Enabled())
        Form.Timer1->SetEnabled(true);
}

void HighlightSelectedSpell(TForm1& Form)
{
    const TColor plain = Form.Label2->Font()->Color();
    for (const TSpell& spell : SpellList)
        SpellLabelOf(Form, spell)->Font()->SetColor(CurrentSpell == spell.Name ? clRed : plain);
    for (std::size_t i = 0; i < Form.SpellFileLabels.size(); ++i)
        Form.SpellFileLabels[i]->Font()->SetColor(
            CurrentSpell == Form.State.Spellbook.Spells()[SpellList.size() + i].Name ? clRed : plain);
}

// The spell a key picks, by its place in the whole list: the one above or
// below the selected one (from none, Down the first and Up the last), the
// first or the last, or the one at a digit's place; -1 for any other key.
int SpellForKey(TForm1& Form, unsigned short Key, int Selected)
{
    const int last = int(Form.State.Spellbook.Spells().size()) - 1;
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
    if (Key >= '1' && Key <= '9' && Key - '1' <= last)
        return Key - '1';
    return -1;
}

// The spells file in use: the one the command line names, or "spells.toml"
// beside the sprite.
std::string SpellsFileInUse() { return SpellsFile.empty() ? DefaultSpellsFileFor(SpriteFile) : SpellsFile; }

// The spells file's spells: none where the file beside the sprite is not
// there; throws ESpellsFileError or ECannotOpenFile otherwise.
std::vector<TSpellDefinition> SpellsOfTheFile()
{
    std::error_code unknown;
    if (SpellsFile.empty() && !std::filesystem::exists(FilePath(SpellsFileInUse()), unknown))
        return {};
    return ReadSpellsFile(SpellsFileInUse());
}

// Lists the spells file's spells below the five, 24 pixels apart as they
// are; the window grows by as much and the note moves down. A selected
// spell that is still there starts over from the sprite, so that a change
// shows at once; one that is gone leaves no spell selected.
void ListSpells(TForm1& Form, std::vector<TSpellDefinition> FromFile)
{
    Form.State.Spellbook = TSpellbook(std::move(FromFile));
    for (TLabel* label : Form.SpellFileLabels)
        Form.RemoveComponent(label);
    Form.SpellFileLabels.clear();
    const std::vector<TSpellDefinition>& spells = Form.State.Spellbook.Spells();
    for (std::size_t i = SpellList.size(); i < spells.size(); ++i)
        Form.SpellFileLabels.push_back(MakeSpellLabel(&Form, SpellLabelTop(int(i)), spells[i].Caption,
            &TForm1::SpellFileLabelClick));
    UpdateLayout(Form);
    HighlightSelectedSpell(Form);
    if (CurrentSpell.empty())
        return;
    if (Form.State.Spellbook.Find(CurrentSpell)) {
        RestartSpell(Form);
    } else {
        CurrentSpell.clear();
        Form.State.SpellRun.Stop();
        HighlightSelectedSpell(Form);
    }
}

void ReloadSpriteAfterSelection(TForm1& Form)
{
    if (!SpellChanged)
        return;
    Form.Timer1->SetEnabled(false);
    LoadMissingImages(Form);
    Form.State.SelectionAwaitsSprite = false;
    if (!Form.State.NewCharacter.Frames.empty()) {
        TakeCharacter(Form, std::exchange(Form.State.NewCharacter, {}));
    } else {
        try {
            TakeCharacter(Form, ReadSpriteFiles());
        } catch (const std::exception&) {
            // Perhaps caught in the middle of a save: the last good sprite
            // stays, and the file gets the watcher's retries, as after a
            // save; its trouble is reported once, if it stays, and the
            // animation then stops (FileWatcher1GiveUp).
            Form.State.SelectionAwaitsSprite = true;
            Form.FileWatcher1->Retry();
        }
    }
    StartSpellOnSprite(Form);
    TPreviewState& state = Form.State;
    RedrawFloorOver(
        *Form.Canvas(), FitFrameToSprite(*FrameBuffer, *Sprite, state.Layout), *Tile, Form.Color(), state.Layout);
    UpdateLayout(Form); // a fitted layout follows the sprite's size
    state.Checkpoints.Capture(*Sprite, *FrameBuffer, Form.Surface(), state.Layout, state.SpellRun, &state.Character);
    state.TicksShown = 0;
    SpellChanged = false;
    Form.Timer1->SetEnabled(!state.Playback.Paused);
}

} // namespace

void NextTag(TForm1& Form)
{
    if (Form.State.Character.Character().Tags.empty())
        return;
    Form.State.Character.NextTag();
    Form.State.Tag = Form.State.Character.Tag() ? Form.State.Character.Tag()->Name : std::string();
    SelectSpell(Form, std::string(CurrentSpell));
}

void TForm1::FormCreate(TObject*)
{
    SpellChanged = false;
    State.Tag = CharacterTag;
    State.SpellRun.Stop();
    State.Playback = {};
    State.TicksShown = 0;
    State.Checkpoints.Forget();
    State.Layout = FixedLayout();
    ZoomTo(*this, TZoom { StartZoom, 1 });
    Sprite = std::make_unique<TBitmap>();
    Sprite->SetTransparentColor(clWhite);
    Sprite->SetTransparent(true);
    Tile = std::make_unique<TBitmap>();
    Tile->SetMatte(Color()); // a transparent pixel of a tile shows the form
    FrameBuffer = std::make_unique<TBitmap>();
    FrameBuffer->SetTransparentColor(clWhite);
    FrameBuffer->SetTransparent(true);
    FileWatcher1->SetFileName(SpriteFile);
    FileWatcher4->SetFileName(SheetDataFileFor(SpriteFile));
    FileWatcher2->SetFileName(TileFile);
    FileWatcher3->SetFileName(SpellsFileInUse());
    try {
        LoadMissingImages(*this);
    } catch (...) {
        FileWatcher3->Retry(); // the spells are listed all the same
        throw;
    }
    ListSpells(*this, SpellsOfTheFile());
}

// One animation tick, in five phases. Until every image has loaded, the
// ticks compose nothing. Each tick counts for a replay from the last
// selection, or from the first tick when there was none.
void TForm1::Button1Click(TObject*)
{
    HighlightSelectedSpell(*this);
    ReloadSpriteAfterSelection(*this);
    if (!StartUpComplete())
        return;
    StepBackNow(*this); // a step back still waiting comes first
    if (!State.Checkpoints.Captured()) {
        State.Checkpoints.Capture(*Sprite, *FrameBuffer, Surface(), State.Layout, State.SpellRun, &State.Character);
        State.TicksShown = 0;
    }
    const TBitmap* shown = SpellTickOnSprite(*this, State.TicksShown);
    State.Composer.Compose(*FrameBuffer, *Tile, shown, State.Layout, Color());
    State.Composer.Show(*FrameBuffer, *Canvas(), State.Layout.FrameLeft, State.Layout.FrameTop, State.Layout);
    ++State.TicksShown;
    State.Checkpoints.Offer(State.TicksShown, *Sprite, *FrameBuffer, Surface(), State.Layout.FrameLeft,
        State.Layout.FrameTop, State.SpellRun, &State.Character);
    if (State.Playback.Paused || State.Character.Animated())
        UpdateLayout(*this); // the status line names the tick, or the character's frame
}

void TForm1::Timer3Timer(TObject*) { StepBackNow(*this); }

// The floor: 6 columns of 5 tiles, column by column, 40 pixels apart (or,
// fitted to the art, side by side). While paused, the frame stays on it.
void TForm1::Timer2Timer(TObject*)
{
    if (Loaded(Tile))
        DrawFloor(*Canvas(), *Tile, State.Layout);
    Timer2->SetEnabled(false);
    if (State.Playback.Paused)
        ShowHeldFrame(*this);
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
// label's own handler. Others pause, step, change the pace or, with Ctrl,
// the zoom.
void TForm1::FormKeyDown(TObject*, unsigned short& Key, TShiftState Shift)
{
    if (Shift & ssAlt)
        return;
    if (Shift & ssCtrl) {
        if (ZoomKey(*this, Key))
            Key = 0;
        return;
    }
    if (PlaybackKey(*this, Key)) {
        Key = 0;
        return;
    }
    if (Key == 'T') {
        NextTag(*this);
        Key = 0;
        return;
    }
    const int spell = SpellForKey(*this, Key, State.Spellbook.IndexOf(CurrentSpell));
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

// Throws while the file is not yet a whole image; the watcher tries again.
// A saved character's frames are all read anew; a still sprite is one.
void TForm1::FileWatcher1Change(TObject*)
{
    LoadMissingImages(*this);
    State.NewCharacter = ReadSpriteFiles();
    State.SelectionAwaitsSprite = false;
    RestartSpell(*this); // the selected spell, or none yet
}

// As a failed reload does: the timer stays off and the selection stays to
// be made, so that the next click, or the next save, tries again.
void TForm1::FileWatcher1GiveUp(TObject*)
{
    if (!State.SelectionAwaitsSprite)
        return;
    Timer1->SetEnabled(false);
    SpellChanged = true;
}

// The sheet's data is part of the sprite.
void TForm1::FileWatcher4Change(TObject* Sender) { FileWatcher1Change(Sender); }

void TForm1::FileWatcher2Change(TObject*)
{
    if (!LoadMissingImages(*this)) {
        // A smaller tile must not leave the old floor showing in its gaps.
        const TRect oldFloor = FloorArea(*Tile, State.Layout);
        Tile->LoadFromFile(TileFile);
        RedrawFloorOver(*Canvas(), oldFloor, *Tile, Color(), State.Layout);
        UpdateLayout(*this);
    }
    FloorChanged(*this);
}

// Throws while the file is not yet whole or holds a mistake; the watcher
// tries again, and the last good spells stay meanwhile.
void TForm1::FileWatcher3Change(TObject*) { ListSpells(*this, SpellsOfTheFile()); }

void TForm1::FormMouseWheel(TObject*, TShiftState Shift, int WheelDelta, bool& Handled)
{
    if (Shift & ssCtrl) {
        ZoomByWheel(*this, WheelDelta);
        Handled = true;
    }
}

void TForm1::SpellFileLabelClick(TObject* Sender)
{
    for (std::size_t i = 0; i < SpellFileLabels.size(); ++i)
        if (SpellFileLabels[i] == Sender)
            SelectSpell(*this, State.Spellbook.Spells()[SpellList.size() + i].Name);
}
