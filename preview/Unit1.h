#pragma once
// The main form: the spell list, the floor and the animated sprite frame.
//
// Everything runs on the UI thread in the handlers below. Timer1 ticks the
// animation (Button1Click) every 75 ms; Timer2 and every paint draw the floor
// (Timer2Timer); a click on a spell name, or a key that picks one, stores
// its name for the next tick.
// FileWatcher1 and FileWatcher2 watch the sprite's and the tile's files, so
// that a save shows at once; FileWatcher3 watches the spells file, whose
// spells the window lists below the five.
// The preview can be paused and stepped tick by tick, forwards and back,
// run at other paces and zoomed; a status line says so while it is.
#include "CharacterFile.h"
#include "CharacterFrames.h"
#include "GraphicFX.h"
#include "Playback.h"
#include "PreviewController.h"
#include "PreviewState.h"
#include "PreviewLayout.h"
#include "SpellRun.h"
#include "SpellTick.h"
#include "TBitmap.h"
#include "TFileWatcher.h"
#include "TForm.h"
#include "TLabel.h"
#include "TTimer.h"
#include "TickReplay.h"

#include <memory>
#include <string>
#include <vector>

class TForm1 : public TForm {
public:
    TTimer* Timer1;
    TTimer* Timer2;
    // Steps back once the keys pressed meanwhile are counted, so that a
    // held-down Left does not queue one replay a key.
    TTimer* Timer3;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;
    TLabel* Label5;
    TLabel* Label6;
    TLabel* Label7;
    TLabel* Label8;
    // The status line under the note: paused, another pace, a zoom.
    TLabel* Label9;
    TFileWatcher* FileWatcher1;
    TFileWatcher* FileWatcher2;
    TFileWatcher* FileWatcher3;
    // The sheet's data beside the sprite ("hero.json" beside "hero.png"),
    // watched as the sprite is, whether there is one yet or not.
    TFileWatcher* FileWatcher4;
    // The spells file's spell names, below Healing in the file's order.
    std::vector<TLabel*> SpellFileLabels;

    void FormCreate(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Timer2Timer(TObject* Sender);
    void Timer3Timer(TObject* Sender);
    void Label6Click(TObject* Sender);
    void Label7Click(TObject* Sender);
    void Label4Click(TObject* Sender);
    void Label5Click(TObject* Sender);
    void Label3Click(TObject* Sender);
    // The sprite's file was saved: the next tick restarts the spell from it.
    void FileWatcher1Change(TObject* Sender);
    // The tile's file was saved: the tile is loaded again and the floor redrawn.
    void FileWatcher2Change(TObject* Sender);
    // The spells file was saved, or appeared: its spells are listed anew.
    void FileWatcher3Change(TObject* Sender);
    // The sheet's data was saved: as a save of the sprite.
    void FileWatcher4Change(TObject* Sender);
    // The sprite's files stayed unreadable after a selection: the
    // animation stops until a click or a save tries again.
    void FileWatcher1GiveUp(TObject* Sender);
    // A click on a spells file's spell name.
    void SpellFileLabelClick(TObject* Sender);
    // Up and Down, Home and End, and 1 to 9 select spells as clicks do;
    // Space pauses, Left and Right step, - and + change the pace, T plays
    // a character's next tag, and with Ctrl, + - and 0 the zoom.
    void FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);
    // The wheel with Ctrl zooms.
    void FormMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, bool& Handled);

    // Builds the window, its controls and timers as the form definition gives them.
    TForm1();

    // The preview's logic, which the handlers above pass their events to,
    // and what it keeps beyond the variables below.
    TPreviewController Controller { *this };
    TPreviewState& State = Controller.State;
};

extern TForm1* Form1;
// The composition buffer of the sprite frame: the size of the sprite, white transparent.
extern std::unique_ptr<TBitmap> FrameBuffer;
// The working copy of the player image that the spells change; white transparent.
extern std::unique_ptr<TBitmap> Sprite;
// The floor tile; opaque.
extern std::unique_ptr<TBitmap> Tile;
// The row table of Sprite.
extern PixelArray SpriteRows;
// A spell name was clicked since the last tick.
extern bool SpellChanged;
// The name of the selected spell; empty until one is clicked.
extern std::string CurrentSpell;
// The image files: "player.bmp" and "tile.bmp" in the current folder unless
// the command line names others. Set before the form is created.
extern std::string SpriteFile;
extern std::string TileFile;
// How the sprite's file is read (--frame-size, --frame-ms) and the tag
// played first (--tag). Set before the form is created.
extern TCharacterOptions CharacterOptions;
extern std::string CharacterTag;
// The spells file the command line names; empty for "spells.toml" beside
// the sprite, where there may be none.
extern std::string SpellsFile;
// --fit: the layout made for the art rather than the form definition's.
// Set before the form is created, as is StartZoom (--zoom).
extern bool FitLayout;
extern int StartZoom;

