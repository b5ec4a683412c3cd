#pragma once
// Puts a bitmap's pixels on a <canvas> of the page, exactly: each pixel
// its own colour at full opacity, no scaling and no smoothing.
#include "TBitmap.h"
#include "TCanvas.h"

#include <string>

// The canvas with id CanvasId shows Part of Source, at 1:1 or, when Over >
// 1, as every Over-th pixel of every Over-th row of it (the canvas then as
// small); Area, within Part, is what changed and is copied now. The canvas
// takes Part's size (or the shrunk size) when it has another.
void ShowPartOnCanvas(const TBitmap& Source, const TRect& Part, const TRect& Area, const std::string& CanvasId, int Over = 1);

// The canvas shows the whole of Source.
void ShowOnCanvas(const TBitmap& Source, const TRect& Area, const std::string& CanvasId, int Over = 1);
