#pragma once
// The parts of the animation that do not need a window: the floor, the
// sprite's reload, the spell's effects and the frame. The window's handlers
// and the command-line renderer both run these, in the same order.
#include "GraphicFX.h"
#include "TBitmap.h"
#include "TCanvas.h"

#include <string>

// Where the sprite frame stands in the window's client area.
constexpr int FrameLeft = 100, FrameTop = 100;

// The floor: 6 columns of 5 tiles, 40 pixels apart from (16, 16), column by
// column and top to bottom, opaque.
void DrawFloor(TCanvas& Canvas, const TBitmap& Tile);

// Loads Sprite again from File and rebuilds its row table. Throws as
// TBitmap::LoadFromFile does, leaving both as they were.
void ReloadSprite(TBitmap& Sprite, PixelArray& Rows, const std::string& File);

// Makes FrameBuffer the size of Sprite again after a reload brought a sprite
// of another size: it takes Sprite's pixels, as if loaded from the same
// file. Returns the area the old frame covered at (FrameLeft, FrameTop), or
// an empty one when the size was the same and nothing changed.
TRect FitFrameToSprite(TBitmap& FrameBuffer, const TBitmap& Sprite);

// The area that the floor of Tile covers.
TRect FloorArea(const TBitmap& Tile);

// Restores the window where an old frame or an old floor stood: the form's
// colour over Area, then the whole floor of Tile over it, as a fresh start
// on Tile draws it. The next frame is drawn over that again.
void RedrawFloorOver(TCanvas& Canvas, const TRect& Area, const TBitmap& Tile, TColor FormColour);

// Composes the frame in FrameBuffer (the tile at (0, 0), opaque; Shown, what
// the spell shows of the sprite, over it with its white left out, unless a
// blink hides it; the motion blur) and draws it onto Target at (FrameLeft,
// FrameTop) with its white left out. Where neither the tile nor the sprite
// reaches, the buffer keeps its last frame.
void ComposeAndDrawFrame(TBitmap& FrameBuffer, const TBitmap& Tile, const TBitmap* Shown, TCanvas& Target);
