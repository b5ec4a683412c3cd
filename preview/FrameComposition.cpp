/*
 * Layers tile and sprite into the caller's buffer, blurring last so both are affected.
 */
#include "FrameComposition.h"

#include "GraphicFX.h"
#include "TCanvas.h"

void ComposeFrame(TBitmap& FrameBuffer, const TBitmap& Tile, const TBitmap& Sprite)
{
    FrameBuffer.Canvas()->Draw(0, 0, &Tile);
    FrameBuffer.Canvas()->Draw(0, 0, &Sprite);
    MotionBlurImage(FrameBuffer);
}
