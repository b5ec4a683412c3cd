#pragma once
// Art of any size for layout tests: a sprite (a figure of many colours on
// white) and a tile (a pattern with no white).
#include "ReferenceModel.h"

// An ellipse filling most of Width x Height, its colours changing across it.
TRefImage FigureSprite(int Width, int Height);
// Stripes of four browns with a dark border, so that each tile's edge shows.
TRefImage PatternTile(int Width, int Height);
