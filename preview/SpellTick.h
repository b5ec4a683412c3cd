#pragma once
// The parts of the animation that do not need a window: the floor, the
// sprite's reload, the spell's effects and the frame. The window's handlers
// and the command-line renderer both run these, in the same order, on the
// layout the window has.
#include "GraphicFX.h"
#include "PreviewLayout.h"
#include "TBitmap.h"
#include "TCanvas.h"

#include <string>

// The floor: 6 columns of 5 tiles from (16, 16), the layout's steps apart,
// column by column and top to bottom, opaque.
void DrawFloor(TCanvas& Canvas, const TBitmap& Tile, const TPreviewLayout& Layout);

// Loads Sprite again from File and rebuilds its row table. Throws as
// TBitmap::LoadFromFile does, leaving both as they were.
void ReloadSprite(TBitmap& Sprite, PixelArray& Rows, const std::string& File);

// Makes FrameBuffer the size of Sprite again after a reload brought a sprite
// of another size: it takes Sprite's pixels, as if loaded from the same
// file. Returns the area the old frame covered in the layout, or an empty
// one when the size was the same and nothing changed.
TRect FitFrameToSprite(TBitmap& FrameBuffer, const TBitmap& Sprite, const TPreviewLayout& Layout);

// The area that the floor of Tile covers.
TRect FloorArea(const TBitmap& Tile, const TPreviewLayout& Layout);

// Restores the window where an old frame or an old floor stood: the form's
// colour over Area, then the whole floor of Tile over it, as a fresh start
// on Tile draws it. The next frame is drawn over that again.
void RedrawFloorOver(
    TCanvas& Canvas, const TRect& Area, const TBitmap& Tile, TColor FormColour, const TPreviewLayout& Layout);

// Composes each tick's frame and shows it.
class TFrameComposer {
public:
    // Composes the frame in FrameBuffer: the tile at (0, 0), opaque; Shown,
    // what the spell shows of the sprite, over it with its white left out,
    // unless a blink hides it; the motion blur. Where neither the tile nor
    // the sprite reaches, the buffer keeps its last frame; on a layout
    // whose frame stands on the floor, it takes the floor under the frame
    // first (its tiles, and the form's colour beyond them).
    void Compose(TBitmap& FrameBuffer, const TBitmap& Tile, const TBitmap* Shown, const TPreviewLayout& Layout,
        TColor FormColour);
    // Draws the frame last composed onto Target at (X, Y) with its white
    // left out: over what Target shows there, or on a layout whose frame
    // stands on the floor, over that floor.
    void Show(const TBitmap& FrameBuffer, TCanvas& Target, int X, int Y, const TPreviewLayout& Layout);

private:
    TBitmap floorUnderFrame_, shown_;
};
