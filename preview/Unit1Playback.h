#pragma once
// What the form does beyond the spells themselves: pausing and stepping
// (forwards by a tick, back by replaying from the selection), the pace, the
// zoom, the status line and the layout. Unit1's handlers call these.
#include "Unit1.h"

bool Loaded(const std::unique_ptr<TBitmap>& Bitmap);
// The selected spell started on the sprite as it is: on Sprite itself, or on
// every frame of a character, its copies back to the frames as loaded.
void StartSpellOnSprite(TForm1& Form);
// The spell's tick Tick (0 the first after a selection) on the sprite: on
// Sprite itself, or on every frame of a character, Sprite then holding the
// copy of the frame shown. Returns what the frame shows.
const TBitmap* SpellTickOnSprite(TForm1& Form, int Tick);
// Takes the character just read from the sprite's files: its frames as
// loaded and their copies, the tag played, and Sprite as the frame its
// first tick shows. Throws ECharacterFileError for a tag it lacks.
void TakeCharacter(TForm1& Form, TCharacter Read);
// T: the character's next tag, restarted as a selection does.
void NextTag(TForm1& Form);
bool StartUpComplete();

// The keys without Ctrl: Space pauses and resumes; while paused Right (or
// .) runs one tick and Left (or ,) goes back one, as soon as the keys
// pressed meanwhile are counted (Timer3); - and [ halve the pace,
// + and ] double it, 0 brings back the normal one. Returns whether Key was
// one of them.
bool PlaybackKey(TForm1& Form, unsigned short Key);
// A step back that Left asked for, done now if it waits; and forgotten.
void StepBackNow(TForm1& Form);
void CancelStepBack(TForm1& Form);
// The keys with Ctrl: + and - zoom in and out, 0 back to 1.
bool ZoomKey(TForm1& Form, unsigned short Key);
// A zoom from 1/8 to 8, or the largest below it at which the window fits
// the screen.
void ZoomTo(TForm1& Form, TZoom Zoom);
// Each notch of the wheel one step of zoom.
void ZoomByWheel(TForm1& Form, int WheelDelta);

// Puts the window's layout and status line up to date: the layout fitted
// to the art or the form definition's, the spells file's names, the status
// line while there is one to show. Redraws the window when the floor or
// the frame moved, or the window had to grow for more names.
void UpdateLayout(TForm1& Form);

// The sprite or the spells were saved: while paused and a tick is shown,
// the same tick again from the new pixels (the state's NewCharacter) or
// spells; otherwise the next tick restarts the selected spell.
void RestartSpell(TForm1& Form);
// The floor was redrawn with a new tile: ticks shown again stand on it, and
// while paused the tick shown is drawn on it at once.
void FloorChanged(TForm1& Form);
// While paused: the frame drawn again over a floor just drawn.
void ShowHeldFrame(TForm1& Form);
