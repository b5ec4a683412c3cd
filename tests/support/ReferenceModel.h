#pragma once
// A slow, obviously correct model of the filters, the spells and the frame,
// written straight from their rules on plain pixel vectors, for the tests
// to compare the program against.
#include "BmpFile.h"
#include "GraphicFX.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct TRefImage {
    int Width = 0;
    int Height = 0;
    std::vector<TBgrPixel> Pixels; // rows top first

    TBgrPixel& At(int X, int Y) { return Pixels[std::size_t(Y) * Width + X]; }
    const TBgrPixel& At(int X, int Y) const { return Pixels[std::size_t(Y) * Width + X]; }
    bool operator==(const TRefImage&) const = default;
};

// GoogleTest prints an image as its size and the first pixels that differ
// from white, so that a failing comparison says something readable.
void PrintTo(const TRefImage& Image, std::ostream* Out);

TRefImage RefFromBitmap(const TBitmap& Image);
// The Width x Height part of Image from (Left, Top), which must lie inside it.
TRefImage RefCrop(const TRefImage& Image, int Left, int Top, int Width, int Height);
bool RefIsWhite(TBgrPixel P);

TRefImage RefInvert(TRefImage Image, TRGBKey Key);
TRefImage RefGrey(TRefImage Image, TRGBKey Key);
TRefImage RefBlur(const TRefImage& Image);

// One tick of the named spell on the sprite; Random(n) gives the draws.
TRefImage RefSpellTick(TRefImage Sprite, const std::string& Spell, const std::function<int(int)>& Random);

// Draws Source onto Target at (X, Y), clipped, leaving out white when Keyed.
void RefDraw(TRefImage& Target, const TRefImage& Source, int X, int Y, bool Keyed);

// Frame composition: tile, then sprite with white left out, then the blur.
TRefImage RefComposeFrame(TRefImage Frame, const TRefImage& Tile, const TRefImage& Sprite);

constexpr TBgrPixel RefFormColour { 240, 240, 240 };

// The window's client area with the floor drawn and nothing else.
TRefImage RefFloor(const TRefImage& Tile, TBgrPixel FormColour = RefFormColour);

// The floor with Frame drawn over it at (100, 100), white left out.
TRefImage RefWindow(const TRefImage& Tile, const TRefImage& Frame);
