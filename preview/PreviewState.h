#pragma once
// What the window's handlers share beyond the sprite, the tile, the frame
// buffer, the row table and the selection: the spells listed and the
// selected one's run, the character and its frames' copies, the layout,
// pause and pace, the ticks shown and their checkpoints. One object, which
// the form owns, so that nothing of a window outlives it.
#include "CharacterFrames.h"
#include "Playback.h"
#include "PreviewLayout.h"
#include "SpellRun.h"
#include "SpellTick.h"
#include "Spellbook.h"
#include "TBitmap.h"
#include "TZoom.h"
#include "TickReplay.h"

#include <memory>
#include <string>

struct TPreviewState {
    // The sprite's files as read after a save, for the next tick's reload
    // (no frames: none).
    TCharacter NewCharacter;
    // The sprite's files as a character: every frame as loaded, its working
    // copy and the clock that picks the frame each tick shows. While the
    // loop has more than one frame, the spells change every frame's copy
    // and Sprite holds the copy of the frame shown; a still sprite is one
    // frame, and Sprite itself is its working copy.
    TCharacterFrames Character;
    // The tag played: --tag at start-up, then the one T moved to.
    std::string Tag;
    // The spells the window lists: the five, then the spells file's.
    TSpellbook Spellbook;
    // The selected spell's run on the sprite: its tick count and what it shows.
    TSpellRun SpellRun;
    // The zoom asked for (--zoom, the keys, the wheel); the window shows the
    // largest up to it that fits the screen.
    TZoom WantedZoom;
    // The layout the window has now.
    TPreviewLayout Layout;
    // Paused or running, and the pace.
    TPlayback Playback;
    // Ticks shown since the last selection, or since the first tick.
    int TicksShown = 0;
    // The state at that selection and at ticks since, from which any of
    // those ticks is shown again.
    TTickCheckpoints Checkpoints;
    // Composes and shows each tick's frame.
    TFrameComposer Composer;
    // The frame's area as the window shows it, for replayed ticks to draw on.
    TBitmap ReplayedArea;
    // Wheel turns short of a notch, as touchpads send them.
    int WheelRest = 0;
    // The tick that Left keys pressed since the last step back ask for.
    int StepBackTo = 0;
    // A selection's reload found the sprite's files unreadable and goes on
    // with the last good sprite while the watcher tries them again.
    bool SelectionAwaitsSprite = false;
};
