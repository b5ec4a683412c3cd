#pragma once
// The preview's logic, one object: the selection and the sprite's reload
// it makes, the ticks and their checkpoints, pause, steps, pace and zoom,
// the layout and the status line, and what a save of the sprite, the tile
// or the spells file changes. The form's handlers (Unit1.cpp), and the
// page's calls, pass their events in; it draws on the form and sets the
// form's timers and labels, and calls no handler back.
#include "CharacterFile.h"
#include "PreviewState.h"
#include "TForm.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TForm1;

bool Loaded(const std::unique_ptr<TBitmap>& Bitmap);
// Every image of start-up loaded: the sprite, the tile and the frame buffer.
bool StartUpComplete();

class TPreviewController {
public:
    explicit TPreviewController(TForm1& Form)
        : form_(Form)
    {
    }

    TPreviewState State;

    // The form was created: the images loaded, the spells file's spells listed.
    void Create();
    // One animation tick (Timer1, or a step while paused).
    void Tick();
    // The floor drawn (Timer2, and every paint); while paused the frame stays on it.
    void DrawFloorNow();
    // A step back that Left asked for, done now if it waits (Timer3).
    void StepBackNow();

    // A click on a spell's name: the next tick reloads the sprite and
    // restarts the spell; while paused, that tick runs at once.
    void Select(std::string_view Spell);
    // The spell a key picks, by its place in the list (the five, then the
    // spells file's), or -1: the form clicks that spell's name.
    int SpellForKey(unsigned short Key) const;
    // The keys without Ctrl that pause, step, change the pace or play the
    // next tag, and with Ctrl those that zoom. Returns whether Key was one.
    bool Key(unsigned short Key, TShiftState Shift);
    // The wheel with Ctrl zooms. Returns whether it did.
    bool Wheel(TShiftState Shift, int WheelDelta);
    void Pause(bool On);
    // While paused: one tick forwards.
    void StepForward();
    // A zoom from 1/8 to 8, or the largest below it at which the window fits.
    void ZoomTo(TZoom Zoom);

    // The sprite's files were saved (they throw while not yet whole).
    void SpriteSaved();
    // They stayed unreadable after a selection: the animation stops until
    // a click or a save tries again.
    void SpriteGaveUp();
    void TileSaved();
    // The spells file was saved, or appeared: its spells are listed anew.
    void SpellsSaved();

    // Puts the layout and the status line up to date, and redraws the
    // window where the floor or the frame moved.
    void UpdateLayout();

private:
    void TakeCharacter(TCharacter Read);
    bool LoadMissingImages();
    void StartSpellOnSprite();
    const TBitmap* TickOnSprite(int Tick);
    void ReloadSpriteAfterSelection();
    void HighlightSelectedSpell();
    void ListSpells(std::vector<TSpellDefinition> FromFile);
    void NextTag();
    void ReplayTo(int Ticks);
    void PaceChanged();
    void CancelStepBack();
    bool PlaybackKey(unsigned short Key);
    bool ZoomKey(unsigned short Key);
    void RestartSpell();
    void FloorChanged();
    void ShowHeldFrame();
    std::string WithCharacterFrame(std::string Status) const;
    int NamesWidth() const;

    TForm1& form_;
};
