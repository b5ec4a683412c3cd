/*
 * Draws the floor and each tick's frame into bitmaps and canvases that the caller owns. Compose
 * builds the frame in the caller's buffer and Show then puts it on the target. On a layout with
 * FrameOnFloor, Show starts from the floor picture that the last Compose left behind, so Compose
 * has to run first on the same layout. The rectangle FitFrameToSprite returns suits
 * RedrawFloorOver, which does nothing for an empty one.
 */
#include "SpellTick.h"

namespace {

// The floor as the window draws it, shifted by (-X, -Y).
void DrawFloorFrom(TCanvas& Canvas, int X, int Y, const TBitmap& Tile, const TPreviewLayout& Layout)
{
    // Shifted by X = 100 at 40-pixel steps, column 2 lands at 16 + 80 - 100 = -4, so the canvas
    // starts inside that tile.
    for (int i = 0; i < FloorColumns; ++i)
        for (int j = 0; j < FloorRows; ++j)
            Canvas.Draw(FloorLeft + Layout.TileStepX * i - X, FloorTop + Layout.TileStepY * j - Y, &Tile);
}

} // namespace

void DrawFloor(TCanvas& Canvas, const TBitmap& Tile, const TPreviewLayout& Layout)
{
    DrawFloorFrom(Canvas, 0, 0, Tile, Layout);
}

void ReloadSprite(TBitmap& Sprite, PixelArray& Rows, const std::string& File)
{
    Sprite.LoadFromFile(File);
    FillPixelArray(Rows, Sprite);
}

TRect FitFrameToSprite(TBitmap& FrameBuffer, const TBitmap& Sprite, const TPreviewLayout& Layout)
{
    if (FrameBuffer.Width() == Sprite.Width() && FrameBuffer.Height() == Sprite.Height())
        return {};
    // Noted before Assign gives the buffer its new size.
    const TRect old { Layout.FrameLeft, Layout.FrameTop, FrameBuffer.Width(), FrameBuffer.Height() };
    FrameBuffer.Assign(Sprite);
    return old;
}

TRect FloorArea(const TBitmap& Tile, const TPreviewLayout& Layout)
{
    // The last tile counts at its own size, not a step: 40-pixel steps and a 32-pixel tile give 40
    // * 5 + 32 = 232 across.
    return { FloorLeft, FloorTop, Layout.TileStepX * (FloorColumns - 1) + Tile.Width(),
        Layout.TileStepY * (FloorRows - 1) + Tile.Height() };
}

void RedrawFloorOver(
    TCanvas& Canvas, const TRect& Area, const TBitmap& Tile, TColor FormColour, const TPreviewLayout& Layout)
{
    if (Area.Width <= 0 || Area.Height <= 0)
        return;
    Canvas.FillRect(Area, FormColour);
    DrawFloor(Canvas, Tile, Layout);
}

void TFrameComposer::Compose(
    TBitmap& FrameBuffer, const TBitmap& Tile, const TBitmap* Shown, const TPreviewLayout& Layout, TColor FormColour)
{
    if (Layout.FrameOnFloor) {
        if (floorUnderFrame_.Width() != FrameBuffer.Width() || floorUnderFrame_.Height() != FrameBuffer.Height())
            floorUnderFrame_.SetSize(FrameBuffer.Width(), FrameBuffer.Height(), FormColour);
        else
            floorUnderFrame_.Canvas()->FillRect({ 0, 0, FrameBuffer.Width(), FrameBuffer.Height() }, FormColour);
        DrawFloorFrom(*floorUnderFrame_.Canvas(), Layout.FrameLeft, Layout.FrameTop, Tile, Layout);
        FrameBuffer.Canvas()->Draw(0, 0, &floorUnderFrame_);
    }
    FrameBuffer.Canvas()->Draw(0, 0, &Tile);
    if (Shown)
        FrameBuffer.Canvas()->Draw(0, 0, Shown);
    // Last, so that the blur works on the tile and the sprite together.
    MotionBlurImage(FrameBuffer);
}

void TFrameComposer::Show(const TBitmap& FrameBuffer, TCanvas& Target, int X, int Y, const TPreviewLayout& Layout)
{
    if (!Layout.FrameOnFloor) {
        Target.Draw(X, Y, &FrameBuffer);
        return;
    }
    // One draw onto the target, so that the window shows the frame at once.
    shown_.Assign(floorUnderFrame_);
    shown_.Canvas()->Draw(0, 0, &FrameBuffer);
    Target.Draw(X, Y, &shown_);
}
