#pragma once
// Art of any size for layout tests: a sprite (a figure of many colours on
// white) and a tile (a pattern with no white).
#include "ReferenceModel.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// An ellipse filling most of Width x Height, its colours changing across it.
TRefImage FigureSprite(int Width, int Height);
// Stripes of four browns with a dark border, so that each tile's edge shows.
TRefImage PatternTile(int Width, int Height);

// A square tile and a sprite, in pixels.
struct TArtSize {
    int Tile, SpriteWidth, SpriteHeight;
};
// 16, 40 and 64-pixel tiles, each with sprites of 8 x 8, 40 x 40 and 200 x 150.
std::vector<TArtSize> EveryArtSize();
// "Tile16Sprite200x150", as a test's name.
std::string ArtSizeName(const TArtSize& Size);

// The first pixel of a fitted floor (the tiles side by side from (16, 16),
// the frame's area left out) that is not its tile's, if any.
std::optional<std::pair<int, int>> FirstFloorPixelAmiss(
    const TRefImage& Window, const TRefImage& Tile, const TArtSize& Size);
