#include "PreviewController.h"

#include "BitmapErrors.h"
#include "CharacterErrors.h"
#include "FileBytes.h"
#include "PrintableText.h"
#include "SpellLabels.h"
#include "SpellTick.h"
#include "SpellsFile.h"
#include "Unit1.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

namespace {

// The status line: 13 pixels of text, 3 below the note and 3 below it.
constexpr int StatusLineGap = 3, StatusLineHeight = 13;

// The sprite's files (the sprite, and the sheet's data beside it) read as a character.
TCharacter ReadSpriteFiles() { return ReadCharacter(SpriteFile, CharacterOptions, Sprite->Matte()); }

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

} // namespace

bool Loaded(const std::unique_ptr<TBitmap>& Bitmap) { return Bitmap && Bitmap->Width() > 0; }

bool StartUpComplete() { return Loaded(Sprite) && Loaded(Tile) && Loaded(FrameBuffer); }

// ---- The sprite and its spell ----

// The spell's tick Tick (0 the first after a selection) on the sprite: on
// Sprite itself, or on every frame of a character, Sprite then holding the
// copy of the frame shown. Returns what the frame shows.
const TBitmap* TPreviewController::TickOnSprite(int Tick)
{
    if (!State.Character.Animated())
        return State.SpellRun.Tick(*Sprite, SpriteRows);
    const TBitmap* shown = State.Character.Tick(State.SpellRun, Tick);
    Sprite->Assign(State.Character.Current());
    FillPixelArray(SpriteRows, *Sprite);
    return shown == &State.Character.Current() ? Sprite.get() : shown;
}

// The selected spell started on the sprite as it is: on Sprite itself, or
// on every frame of a character, its copies back to the frames as loaded.
void TPreviewController::StartSpellOnSprite()
{
    const TSpellDefinition* spell = State.Spellbook.Find(CurrentSpell);
    if (State.Character.Animated())
        State.Character.Start(State.SpellRun, spell);
    else
        State.SpellRun.Start(spell, *Sprite);
}

// Takes the character just read from the sprite's files: its frames as
// loaded and their copies, the tag played, and Sprite as the frame its
// first tick shows. Throws ECharacterFileError for a tag it lacks.
void TPreviewController::TakeCharacter(TCharacter Read)
{
    const std::vector<TFrameTag> tags = Read.Tags;
    bool loaded = false;
    try {
        loaded = State.Character.Load(std::move(Read), State.Tag);
    } catch (const std::bad_alloc&) {
        throw EFileTooLargeToHold(SpriteFile);
    }
    if (!loaded)
        throw ECharacterFileError(SpriteFile,
            "no tag \"" + QuotedText(State.Tag) + "\""
                + (tags.empty() ? std::string(": it has no tags") : "; its tags are " + QuotedText(TagNames(tags))));
    Sprite->Assign(State.Character.Loaded(State.Character.FrameAt(0)));
    FillPixelArray(SpriteRows, *Sprite);
}

// Start-up's loads, in start-up's order, for every bitmap that has no image
// yet: all three at start-up, and after a failed start-up whatever it could
// not load. Stops at the first load that throws. A load rebuilds the row
// table that points into the pixels it replaced before anything else runs.
// Returns whether this call loaded the tile.
bool TPreviewController::LoadMissingImages()
{
    bool tileLoaded = false;
    if (!Loaded(Sprite))
        TakeCharacter(ReadSpriteFiles());
    if (!Loaded(Tile)) {
        Tile->LoadFromFile(TileFile);
        tileLoaded = true;
    }
    if (!Loaded(FrameBuffer)) {
        // As loaded from the sprite's file: the frame its first tick shows.
        if (State.Character.Count() == 0)
            TakeCharacter(ReadSpriteFiles());
        FrameBuffer->Assign(State.Character.Loaded(State.Character.FrameAt(0)));
    }
    if (tileLoaded && !form_.Timer2->Enabled())
        DrawFloor(*form_.Canvas(), *Tile, State.Layout); // late: the floor was never drawn
    UpdateLayout(); // a layout fitted to the art takes its sizes
    return tileLoaded;
}

void TPreviewController::Create()
{
    SpellChanged = false;
    State.Tag = CharacterTag;
    State.SpellRun.Stop();
    State.Playback = {};
    State.TicksShown = 0;
    State.Checkpoints.Forget();
    State.Layout = FixedLayout();
    ZoomTo(TZoom { StartZoom, 1 });
    Sprite = std::make_unique<TBitmap>();
    Sprite->SetTransparentColor(clWhite);
    Sprite->SetTransparent(true);
    Tile = std::make_unique<TBitmap>();
    Tile->SetMatte(form_.Color()); // a transparent pixel of a tile shows the form
    FrameBuffer = std::make_unique<TBitmap>();
    FrameBuffer->SetTransparentColor(clWhite);
    FrameBuffer->SetTransparent(true);
    form_.FileWatcher1->SetFileName(SpriteFile);
    form_.FileWatcher4->SetFileName(SheetDataFileFor(SpriteFile));
    form_.FileWatcher2->SetFileName(TileFile);
    form_.FileWatcher3->SetFileName(SpellsFileInUse());
    try {
        LoadMissingImages();
    } catch (...) {
        form_.FileWatcher3->Retry(); // the spells are listed all the same
        throw;
    }
    ListSpells(SpellsOfTheFile());
}

// ---- The selection ----

// When a failed reload has stopped the animation, the timer runs again, so
// that the next tick tries once more.
void TPreviewController::Select(std::string_view Spell)
{
    CancelStepBack();
    CurrentSpell = Spell;
    SpellChanged = true;
    if (State.Playback.Paused)
        Tick();
    else if (!form_.Timer1->Enabled())
        form_.Timer1->SetEnabled(true);
}

void TPreviewController::HighlightSelectedSpell()
{
    const TColor plain = form_.Label2->Font()->Color();
    for (const TSpell& spell : SpellList)
        SpellLabelOf(form_, spell)->Font()->SetColor(CurrentSpell == spell.Name ? clRed : plain);
    for (std::size_t i = 0; i < form_.SpellFileLabels.size(); ++i)
        form_.SpellFileLabels[i]->Font()->SetColor(
            CurrentSpell == State.Spellbook.Spells()[SpellList.size() + i].Name ? clRed : plain);
}

// The one above or below the selected one (from none, Down the first and
// Up the last), the first or the last, or the one at a digit's place.
int TPreviewController::SpellForKey(unsigned short Key) const
{
    const int selected = State.Spellbook.IndexOf(CurrentSpell);
    const int last = int(State.Spellbook.Spells().size()) - 1;
    switch (Key) {
    case VK_UP:
        return selected < 0 ? last : std::max(selected - 1, 0);
    case VK_DOWN:
        return selected < 0 ? 0 : std::min(selected + 1, last);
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

// Lists the spells file's spells below the five, 24 pixels apart as they
// are; the window grows by as much and the note moves down. A selected
// spell that is still there starts over from the sprite, so that a change
// shows at once; one that is gone leaves no spell selected.
void TPreviewController::ListSpells(std::vector<TSpellDefinition> FromFile)
{
    State.Spellbook = TSpellbook(std::move(FromFile));
    for (TLabel* label : form_.SpellFileLabels)
        form_.RemoveComponent(label);
    form_.SpellFileLabels.clear();
    const std::vector<TSpellDefinition>& spells = State.Spellbook.Spells();
    for (std::size_t i = SpellList.size(); i < spells.size(); ++i)
        form_.SpellFileLabels.push_back(
            MakeSpellLabel(&form_, SpellLabelTop(int(i)), spells[i].Caption, &TForm1::SpellFileLabelClick));
    UpdateLayout();
    HighlightSelectedSpell();
    if (CurrentSpell.empty())
        return;
    if (State.Spellbook.Find(CurrentSpell)) {
        RestartSpell();
    } else {
        CurrentSpell.clear();
        State.SpellRun.Stop();
        HighlightSelectedSpell();
    }
}

void TPreviewController::ReloadSpriteAfterSelection()
{
    if (!SpellChanged)
        return;
    form_.Timer1->SetEnabled(false);
    LoadMissingImages();
    State.SelectionAwaitsSprite = false;
    if (!State.NewCharacter.Frames.empty()) {
        TakeCharacter(std::exchange(State.NewCharacter, {}));
    } else {
        try {
            TakeCharacter(ReadSpriteFiles());
        } catch (const std::exception&) {
            // Perhaps caught in the middle of a save: the last good sprite
            // stays, and the file gets the watcher's retries, as after a
            // save; its trouble is reported once, if it stays, and the
            // animation then stops (SpriteGaveUp).
            State.SelectionAwaitsSprite = true;
            form_.FileWatcher1->Retry();
        }
    }
    StartSpellOnSprite();
    RedrawFloorOver(
        *form_.Canvas(), FitFrameToSprite(*FrameBuffer, *Sprite, State.Layout), *Tile, form_.Color(), State.Layout);
    UpdateLayout(); // a fitted layout follows the sprite's size
    State.Checkpoints.Capture(*Sprite, *FrameBuffer, form_.Surface(), State.Layout, State.SpellRun, &State.Character);
    State.TicksShown = 0;
    SpellChanged = false;
    form_.Timer1->SetEnabled(!State.Playback.Paused);
}

// T: the character's next tag, restarted as a selection does.
void TPreviewController::NextTag()
{
    if (State.Character.Character().Tags.empty())
        return;
    State.Character.NextTag();
    State.Tag = State.Character.Tag() ? State.Character.Tag()->Name : std::string();
    Select(std::string(CurrentSpell));
}

// ---- Ticks ----

// One animation tick, in five phases. Until every image has loaded, the
// ticks compose nothing. Each tick counts for a replay from the last
// selection, or from the first tick when there was none.
void TPreviewController::Tick()
{
    HighlightSelectedSpell();
    ReloadSpriteAfterSelection();
    if (!StartUpComplete())
        return;
    StepBackNow(); // a step back still waiting comes first
    if (!State.Checkpoints.Captured()) {
        State.Checkpoints.Capture(*Sprite, *FrameBuffer, form_.Surface(), State.Layout, State.SpellRun, &State.Character);
        State.TicksShown = 0;
    }
    const TBitmap* shown = TickOnSprite(State.TicksShown);
    State.Composer.Compose(*FrameBuffer, *Tile, shown, State.Layout, form_.Color());
    State.Composer.Show(*FrameBuffer, *form_.Canvas(), State.Layout.FrameLeft, State.Layout.FrameTop, State.Layout);
    ++State.TicksShown;
    State.Checkpoints.Offer(State.TicksShown, *Sprite, *FrameBuffer, form_.Surface(), State.Layout.FrameLeft,
        State.Layout.FrameTop, State.SpellRun, &State.Character);
    if (State.Playback.Paused || State.Character.Animated())
        UpdateLayout(); // the status line names the tick, or the character's frame
}

// The floor: 6 columns of 5 tiles, column by column, 40 pixels apart (or,
// fitted to the art, side by side).
void TPreviewController::DrawFloorNow()
{
    if (Loaded(Tile))
        DrawFloor(*form_.Canvas(), *Tile, State.Layout);
    form_.Timer2->SetEnabled(false);
    if (State.Playback.Paused)
        ShowHeldFrame();
}

// Shows the tick Ticks after the selection again (1 the first): the state
// at the latest checkpoint before it, then the ticks from there, drawn off
// screen, and the last one shown. The random source draws the same numbers
// again.
void TPreviewController::ReplayTo(int Ticks)
{
    if (Ticks < 1 || !State.Checkpoints.Captured() || !StartUpComplete())
        return;
    const int from = State.Checkpoints.Restore(Ticks, *Sprite, *FrameBuffer, State.ReplayedArea, State.SpellRun, &State.Character);
    FillPixelArray(SpriteRows, *Sprite);
    if (from == 0)
        StartSpellOnSprite();
    for (int tick = from + 1; tick <= Ticks; ++tick) {
        const TBitmap* shown = TickOnSprite(tick - 1);
        State.Composer.Compose(*FrameBuffer, *Tile, shown, State.Layout, form_.Color());
        State.Composer.Show(*FrameBuffer, *State.ReplayedArea.Canvas(), 0, 0, State.Layout);
        State.Checkpoints.Offer(tick, *Sprite, *FrameBuffer, State.ReplayedArea, 0, 0, State.SpellRun, &State.Character);
    }
    form_.Canvas()->Draw(State.Layout.FrameLeft, State.Layout.FrameTop, &State.ReplayedArea);
    State.TicksShown = Ticks;
    UpdateLayout();
}

// ---- Pause, steps, pace and zoom ----

void TPreviewController::Pause(bool On)
{
    StepBackNow();
    State.Playback.Paused = On;
    form_.Timer1->SetEnabled(!On);
    UpdateLayout();
}

void TPreviewController::StepForward()
{
    if (State.Playback.Paused)
        Tick();
}

void TPreviewController::PaceChanged()
{
    form_.Timer1->SetInterval(State.Playback.Period());
    UpdateLayout();
}

void TPreviewController::StepBackNow()
{
    if (!form_.Timer3->Enabled())
        return;
    form_.Timer3->SetEnabled(false);
    ReplayTo(State.StepBackTo);
}

void TPreviewController::CancelStepBack() { form_.Timer3->SetEnabled(false); }

// Space pauses and resumes; while paused Right (or .) runs one tick and
// Left (or ,) goes back one, as soon as the keys pressed meanwhile are
// counted (Timer3); - and [ halve the pace, + and ] double it, 0 brings
// back the normal one.
bool TPreviewController::PlaybackKey(unsigned short Key)
{
    switch (Key) {
    case VK_SPACE:
        Pause(!State.Playback.Paused);
        return true;
    case VK_RIGHT:
    case VK_OEM_PERIOD:
        StepForward();
        return true;
    case VK_LEFT:
    case VK_OEM_COMMA:
        if (State.Playback.Paused && State.TicksShown > 1) {
            const int from = form_.Timer3->Enabled() ? State.StepBackTo : State.TicksShown;
            State.StepBackTo = std::max(1, from - 1);
            form_.Timer3->SetEnabled(true);
        }
        return true;
    case VK_OEM_MINUS:
    case VK_OEM_4:
        if (State.Playback.Slower())
            PaceChanged();
        return true;
    case VK_OEM_PLUS:
    case VK_OEM_6:
        if (State.Playback.Faster())
            PaceChanged();
        return true;
    case '0':
        State.Playback.Pace = NormalPace;
        PaceChanged();
        return true;
    default:
        return false;
    }
}

// With Ctrl: + and - zoom in and out, 0 back to 1.
bool TPreviewController::ZoomKey(unsigned short Key)
{
    switch (Key) {
    case VK_OEM_PLUS:
        ZoomTo(ZoomStep(form_.Zoom(), 1));
        return true;
    case VK_OEM_MINUS:
        ZoomTo(ZoomStep(form_.Zoom(), -1));
        return true;
    case '0':
        ZoomTo(TZoom {});
        return true;
    default:
        return false;
    }
}

bool TPreviewController::Key(unsigned short Key, TShiftState Shift)
{
    if (Shift & ssAlt)
        return false;
    if (Shift & ssCtrl)
        return ZoomKey(Key);
    if (PlaybackKey(Key))
        return true;
    if (Key == 'T') {
        NextTag();
        return true;
    }
    return false;
}

void TPreviewController::ZoomTo(TZoom Zoom)
{
    State.WantedZoom = Zoom;
    UpdateLayout();
}

// Each notch of the wheel one step of zoom.
bool TPreviewController::Wheel(TShiftState Shift, int WheelDelta)
{
    if (!(Shift & ssCtrl))
        return false;
    constexpr int Notch = 120;
    State.WheelRest += WheelDelta;
    const int notches = State.WheelRest / Notch;
    State.WheelRest -= notches * Notch;
    if (notches != 0)
        ZoomTo(ZoomStep(form_.Zoom(), notches));
    return true;
}

// ---- The layout and the status line ----

// The status line with the character's frame ("walk 3/8": the tag and the
// place in its loop of the frame shown) while its loop has more than one.
std::string TPreviewController::WithCharacterFrame(std::string Status) const
{
    if (!State.Character.Animated())
        return Status;
    const int shown = std::max(State.TicksShown - 1, 0);
    const std::string frame = (State.Character.Tag() ? State.Character.Tag()->Name : std::string("frame")) + " "
        + std::to_string(State.Character.Clock().PlaceAt(std::int64_t(TickMs) * shown) + 1) + "/"
        + std::to_string(State.Character.Clock().Length());
    return Status.empty() ? frame : Status + " \u00B7 " + frame;
}

int TPreviewController::NamesWidth() const
{
    int width = form_.Label2->Width();
    for (const TSpell& spell : SpellList)
        width = std::max(width, SpellLabelOf(form_, spell)->Width());
    for (const TLabel* label : form_.SpellFileLabels)
        width = std::max(width, label->Width());
    return width;
}

// The layout fitted to the art or the form definition's, the spells
// file's names, the status line while there is one to show. Redraws the
// window when the floor or the frame moved, or the window had to grow.
void TPreviewController::UpdateLayout()
{
    const int fileSpells = int(form_.SpellFileLabels.size());
    const TPreviewLayout next = FitLayout
        ? FittedLayout(Loaded(Tile) ? Tile->Width() : 0, Loaded(Tile) ? Tile->Height() : 0,
            Loaded(FrameBuffer) ? FrameBuffer->Width() : 0, Loaded(FrameBuffer) ? FrameBuffer->Height() : 0, NamesWidth(),
            fileSpells)
        : FixedLayout(fileSpells, NamesWidth());
    // The zoom asked for, as far as the window then fits the screen; the
    // status line, which says so, is part of the window.
    const auto statusAt = [&](TZoom Zoom) {
        return WithCharacterFrame(
            StatusText(State.Playback, std::max(State.TicksShown - 1, 0), Zoom, Smaller(Zoom, State.WantedZoom)));
    };
    TZoom zoom = State.WantedZoom;
    std::string status;
    int height = next.ClientHeight;
    for (int pass = 0; pass < 2; ++pass) {
        status = statusAt(zoom);
        height = next.ClientHeight + (status.empty() ? 0 : StatusLineGap + StatusLineHeight);
        zoom = form_.LargestZoomThatFits(next.ClientWidth, height, State.WantedZoom);
    }
    status = statusAt(zoom);
    form_.Label9->SetCaption(status);
    form_.Label9->SetVisible(!status.empty());
    // The controls take their places every time: labels made since the
    // last call (a spells file saved again) stand where the layout says,
    // even when its numbers did not change.
    form_.Label2->SetBounds(next.NamesLeft, form_.Label2->Top(), 0, 0);
    for (const TSpell& spell : SpellList)
        SpellLabelOf(form_, spell)->SetBounds(next.NamesLeft, SpellLabelOf(form_, spell)->Top(), 0, 0);
    for (TLabel* label : form_.SpellFileLabels)
        label->SetBounds(next.NamesLeft, label->Top(), 0, 0);
    form_.Label8->SetBounds(8, next.NoteTop, next.NoteWidth, form_.Label8->Height());
    form_.Label9->SetBounds(8, next.NoteTop + form_.Label8->Height() + StatusLineGap, next.NoteWidth, StatusLineHeight);
    const bool moved = !(next == State.Layout);
    if (!moved && form_.ClientWidth() == next.ClientWidth && form_.ClientHeight() == height && form_.Zoom() == zoom)
        return;
    State.Layout = next;
    form_.SetView(next.ClientWidth, height, zoom);
    if (!moved)
        return; // the status line came or went, or the zoom: the rest stays as it was drawn
    form_.Canvas()->FillRect({ 0, 0, form_.ClientWidth(), form_.ClientHeight() }, form_.Color());
    if (Loaded(Tile))
        DrawFloor(*form_.Canvas(), *Tile, State.Layout);
    if (State.Playback.Paused)
        ShowHeldFrame();
}

// ---- Saves ----

// While paused and a tick is shown, the same tick again from the new
// pixels (the state's NewCharacter) or spells; otherwise the next tick
// restarts the selected spell.
void TPreviewController::RestartSpell()
{
    StepBackNow();
    if (!State.Playback.Paused || !State.Checkpoints.Captured() || State.TicksShown < 1 || !StartUpComplete()) {
        SpellChanged = true;
        if (!State.Playback.Paused && !form_.Timer1->Enabled())
            form_.Timer1->SetEnabled(true);
        return;
    }
    if (!State.NewCharacter.Frames.empty()) {
        // The same ticks again from the saved frames: the selection's
        // checkpoint takes them; a sprite of another size lays the frame
        // out again, as after a selection.
        TakeCharacter(std::exchange(State.NewCharacter, {}));
        State.Checkpoints.TakeSprite(*Sprite);
        if (Sprite->Width() != FrameBuffer->Width() || Sprite->Height() != FrameBuffer->Height()) {
            RedrawFloorOver(*form_.Canvas(), FitFrameToSprite(*FrameBuffer, *Sprite, State.Layout), *Tile, form_.Color(),
                State.Layout);
            UpdateLayout();
            State.Checkpoints.TakeFrame(*FrameBuffer, form_.Surface(), State.Layout);
        }
    }
    ReplayTo(State.TicksShown);
}

// The floor was redrawn with a new tile: ticks shown again stand on it,
// and while paused the tick shown is drawn on it at once.
void TPreviewController::FloorChanged()
{
    StepBackNow();
    if (!State.Checkpoints.Captured() || !StartUpComplete())
        return;
    State.Checkpoints.TakeWindowArea(form_.Surface(), State.Layout);
    if (State.Playback.Paused)
        ReplayTo(State.TicksShown);
}

// While paused: the frame drawn again over a floor just drawn.
void TPreviewController::ShowHeldFrame()
{
    if (StartUpComplete() && State.TicksShown > 0)
        State.Composer.Show(*FrameBuffer, *form_.Canvas(), State.Layout.FrameLeft, State.Layout.FrameTop, State.Layout);
}

// A saved character's frames are all read anew; a still sprite is one.
void TPreviewController::SpriteSaved()
{
    LoadMissingImages();
    State.NewCharacter = ReadSpriteFiles();
    State.SelectionAwaitsSprite = false;
    RestartSpell(); // the selected spell, or none yet
}

// As a failed reload does: the timer stays off and the selection stays to
// be made, so that the next click, or the next save, tries again.
void TPreviewController::SpriteGaveUp()
{
    if (!State.SelectionAwaitsSprite)
        return;
    form_.Timer1->SetEnabled(false);
    SpellChanged = true;
}

void TPreviewController::TileSaved()
{
    if (!LoadMissingImages()) {
        // A smaller tile must not leave the old floor showing in its gaps.
        const TRect oldFloor = FloorArea(*Tile, State.Layout);
        Tile->LoadFromFile(TileFile);
        RedrawFloorOver(*form_.Canvas(), oldFloor, *Tile, form_.Color(), State.Layout);
        UpdateLayout();
    }
    FloorChanged();
}

// Throws while the file is not yet whole or holds a mistake; the watcher
// tries again, and the last good spells stay meanwhile.
void TPreviewController::SpellsSaved() { ListSpells(SpellsOfTheFile()); }
