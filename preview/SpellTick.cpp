#include "SpellTick.h"

namespace {

constexpr int FloorLeft = 16, FloorTop = 16, FloorPitch = 40, FloorColumns = 6, FloorRows = 5;

} // namespace

void DrawFloor(TCanvas& Canvas, const TBitmap& Tile)
{
    for (int i = 0; i < FloorColumns; ++i)
        for (int j = 0; j < FloorRows; ++j)
            Canvas.Draw(FloorLeft + FloorPitch * i, FloorTop + FloorPitch * j, &Tile);
}

void ReloadSprite(TBitmap& Sprite, PixelArray& Rows, const std::string& File)
{
    Sprite.LoadFromFile(File);
    FillPixelArray(Rows, Sprite);
}

TRect FitFrameToSprite(TBitmap& FrameBuffer, const TBitmap& Sprite)
{
    if (FrameBuffer.Width() == Sprite.Width() && FrameBuffer.Height() == Sprite.Height())
        return {};
    const TRect old { FrameLeft, FrameTop, FrameBuffer.Width(), FrameBuffer.Height() };
    FrameBuffer.Assign(Sprite);
    return old;
}

TRect FloorArea(const TBitmap& Tile)
{
    return { FloorLeft, FloorTop, FloorPitch * (FloorColumns - 1) + Tile.Width(),
        FloorPitch * (FloorRows - 1) + Tile.Height() };
}

void RedrawFloorOver(TCanvas& Canvas, const TRect& Area, const TBitmap& Tile, TColor FormColour)
{
    if (Area.Width <= 0 || Area.Height <= 0)
        return;
    Canvas.FillRect(Area, FormColour);
    DrawFloor(Canvas, Tile);
}

void ComposeAndDrawFrame(TBitmap& FrameBuffer, const TBitmap& Tile, const TBitmap* Shown, TCanvas& Target)
{
    FrameBuffer.Canvas()->Draw(0, 0, &Tile);
    if (Shown)
        FrameBuffer.Canvas()->Draw(0, 0, Shown);
    MotionBlurImage(FrameBuffer);
    Target.Draw(FrameLeft, FrameTop, &FrameBuffer);
}
