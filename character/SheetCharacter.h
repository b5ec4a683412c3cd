#pragma once
// Characters drawn as one sheet (BMP or PNG): cut into a grid of cells, or
// into the frames that the sheet's JSON data names, as pixel editors and
// sheet packers write it. Both throw EDamagedCharacter.
#include "TCharacter.h"

#include <span>

// Cells of CellWidth x CellHeight, left to right and top to bottom, each
// shown FrameMs; cells after the last that holds anything but background
// are not frames. The sheet's size must be a whole number of cells.
TCharacter CharacterFromGrid(
    const TDecodedImage& Sheet, int CellWidth, int CellHeight, int FrameMs, std::int64_t MaxPixels = MaxImagePixels);

// The sheet's data: "frames" as an array or as an object keyed by name,
// each with "frame" {x, y, w, h} in the sheet and "duration" in ms;
// trimmed frames are put back at "spriteSourceSize" into their
// "sourceSize"; "meta.frameTags" give the tags. Rotated frames are refused.
TCharacter CharacterFromSheetData(
    const TDecodedImage& Sheet, std::span<const std::uint8_t> Json, std::int64_t MaxPixels = MaxImagePixels);
