#pragma once
// Where the window puts what it shows: the floor, the sprite frame, the
// spell names and the note, in pixels of the client area.
//
// The fixed layout is the form definition's: 40-pixel floor steps whatever
// the tile's size, the frame at (100, 100), the names at x = 264. The fitted
// one (--fit) is made for the art: the tiles lie side by side at their own
// size, the frame stands on the third tile of the third row as it does on
// 40-pixel tiles, and the names and the note move aside for whichever of the
// floor and the frame reaches further. For a 40 x 40 tile and a sprite
// within it the two are the same.
#include <string>

// The floor's first tile, and its columns and rows.
constexpr int FloorLeft = 16, FloorTop = 16, FloorColumns = 6, FloorRows = 5;
// The spell names stand one under the other, 24 pixels apart from y = 40.
constexpr int SpellLabelPitch = 24;
constexpr int SpellLabelTop(int Index) { return 40 + SpellLabelPitch * Index; }

struct TPreviewLayout {
    int TileStepX = 40, TileStepY = 40; // from one floor tile to the next
    int FrameLeft = 100, FrameTop = 100;
    int NamesLeft = 264;
    int NoteTop = 216, NoteWidth = 321; // the note starts at x = 8, 41 pixels high
    int ClientWidth = 343, ClientHeight = 263;
    // Whether each frame is composed on the floor that the window shows
    // under it, so that nothing of an earlier frame stays in it.
    bool FrameOnFloor = false;

    bool operator==(const TPreviewLayout&) const = default;
};

// The form definition's layout, with FileSpells names more below the five:
// the note moves down and the window grows by 24 pixels for each. Names
// (NamesWidth, the widest) that do not fit in the window widen it, with
// the usual 8 pixels to spare.
TPreviewLayout FixedLayout(int FileSpells = 0, int NamesWidth = 0);

// The layout made for a tile and a sprite of these sizes (0 x 0 for one not
// loaded: 40-pixel steps, no frame), with names as wide as NamesWidth at
// most. Never smaller than the fixed one.
TPreviewLayout FittedLayout(int TileWidth, int TileHeight, int SpriteWidth, int SpriteHeight, int NamesWidth,
    int FileSpells = 0);

// No window is larger than this on any system the program runs on (X11's
// and Windows' coordinates are 16 bits), far larger than any screen.
constexpr int MaxClientSide = 32767;
bool FitsAWindow(const TPreviewLayout& Layout);
// "the window for --fit would be W x H pixels, more than any screen shows".
std::string TooLargeForAWindow(const TPreviewLayout& Layout);
