#pragma once
// Composes one sprite frame in FrameBuffer: the tile at (0, 0), opaque; the
// sprite over it with its white left out; then the motion blur over the whole
// buffer. Where neither reaches, the buffer keeps its last frame.
#include "TBitmap.h"

void ComposeFrame(TBitmap& FrameBuffer, const TBitmap& Tile, const TBitmap& Sprite);
