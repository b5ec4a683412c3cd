#include "PreviewLayout.h"

#include <algorithm>

namespace {

// The note is 41 pixels high, with 6 below it; the names' column is the
// heading's 71 pixels wide, with 8 to the window's edge.
constexpr int NoteHeight = 41, BelowNote = 6, HeadingWidth = 71, Margin = 8;

} // namespace

TPreviewLayout FixedLayout(int FileSpells, int NamesWidth)
{
    TPreviewLayout layout;
    layout.NoteTop += SpellLabelPitch * FileSpells;
    layout.ClientHeight += SpellLabelPitch * FileSpells;
    // The form definition's width whenever the names fit in it.
    if (layout.NamesLeft + NamesWidth > layout.ClientWidth)
        layout.ClientWidth = layout.NamesLeft + NamesWidth + Margin;
    return layout;
}

TPreviewLayout FittedLayout(int TileWidth, int TileHeight, int SpriteWidth, int SpriteHeight, int NamesWidth,
    int FileSpells)
{
    const TPreviewLayout fixed = FixedLayout(FileSpells);
    TPreviewLayout layout = fixed;
    layout.FrameOnFloor = true;
    if (TileWidth > 0 && TileHeight > 0) {
        layout.TileStepX = TileWidth;
        layout.TileStepY = TileHeight;
    }
    // 4 pixels right of and below the corner of the third tile of the third row.
    layout.FrameLeft = FloorLeft + 2 * layout.TileStepX + 4;
    layout.FrameTop = FloorTop + 2 * layout.TileStepY + 4;
    const int floorRight = FloorLeft + FloorColumns * layout.TileStepX;
    const int floorBottom = FloorTop + FloorRows * layout.TileStepY;
    const int frameRight = layout.FrameLeft + SpriteWidth, frameBottom = layout.FrameTop + SpriteHeight;
    layout.NamesLeft = std::max(floorRight, frameRight) + Margin;
    // Below the floor and the frame, and below the names, as in the fixed layout.
    layout.NoteTop = std::max({ floorBottom, frameBottom, fixed.NoteTop });
    layout.ClientWidth = std::max(fixed.ClientWidth, layout.NamesLeft + std::max(NamesWidth, HeadingWidth) + Margin);
    layout.ClientHeight = std::max(fixed.ClientHeight, layout.NoteTop + NoteHeight + BelowNote);
    layout.NoteWidth = layout.ClientWidth - fixed.ClientWidth + fixed.NoteWidth;
    return layout;
}

bool FitsAWindow(const TPreviewLayout& Layout)
{
    return Layout.ClientWidth <= MaxClientSide && Layout.ClientHeight <= MaxClientSide;
}

std::string TooLargeForAWindow(const TPreviewLayout& Layout)
{
    return "the window for --fit would be " + std::to_string(Layout.ClientWidth) + " x "
        + std::to_string(Layout.ClientHeight) + " pixels, more than any screen shows (at most "
        + std::to_string(MaxClientSide) + " a side)";
}
