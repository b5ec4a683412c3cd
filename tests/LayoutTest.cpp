// The window's layouts: the form definition's, and the one fitted to the
// art; and the status line's text.
#include "ArtImages.h"
#include "Playback.h"
#include "PreviewLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using TArt = TArtSize;

// Holds no state of its own: each size from EveryArtSize() becomes a separate test named by
// ArtSizeName, so a failure tells which art broke the layout.
class FittedLayoutOf : public testing::TestWithParam<TArt> {};

TEST_P(FittedLayoutOf, PutsTheFloorTilesSideBySideAndClearsTheNamesAndTheNote)
{
    const TArt art = GetParam();
    // More file spells mean a longer column of names, so the note's place is tried both with few
    // names and with a column that may reach lower than the floor.
    for (int fileSpells : { 0, 3, 16 }) {
        const TPreviewLayout layout = FittedLayout(art.Tile, art.Tile, art.SpriteWidth, art.SpriteHeight, 71, fileSpells);
        // The test's name tells the art but not the number of file spells, so the trace adds it to
        // each failure in this loop.
        SCOPED_TRACE("tile " + std::to_string(art.Tile) + ", sprite " + std::to_string(art.SpriteWidth) + " x "
            + std::to_string(art.SpriteHeight) + ", " + std::to_string(fileSpells) + " file spells");
        EXPECT_TRUE(layout.FrameOnFloor);
        EXPECT_EQ(layout.TileStepX, art.Tile);
        EXPECT_EQ(layout.TileStepY, art.Tile);
        // On the third tile of the third row, 4 pixels in.
        EXPECT_EQ(layout.FrameLeft, 16 + 2 * art.Tile + 4);
        EXPECT_EQ(layout.FrameTop, 16 + 2 * art.Tile + 4);
        // The floor is 6 tiles wide and 5 high behind a margin of 16. With a 40 pixel tile it ends
        // at 256 and 216.
        const int floorRight = 16 + 6 * art.Tile, floorBottom = 16 + 5 * art.Tile;
        const int frameRight = layout.FrameLeft + art.SpriteWidth, frameBottom = layout.FrameTop + art.SpriteHeight;
        // A sprite wider than the rest of the floor pushes the names right. With a 40 pixel tile
        // and a 32 pixel sprite the frame ends at 132 and the floor at 256, so the names start at
        // 264.
        EXPECT_EQ(layout.NamesLeft, std::max(floorRight, frameRight) + 8);
        const int lastNameBottom = SpellLabelTop(4 + fileSpells) + 13;
        EXPECT_GE(layout.NoteTop, std::max({ floorBottom, frameBottom, lastNameBottom }));
        // The check before gives only a lower bound; this one pins the note to one of three
        // places, so that it cannot float further down.
        EXPECT_TRUE(layout.NoteTop == floorBottom || layout.NoteTop == frameBottom
            || layout.NoteTop == FixedLayout(fileSpells).NoteTop)
            << "the note stands right below whichever reaches lower";
        // 343 is the form definition's width and the least allowed. It is also 264 + 71 + 8: the
        // names' left edge, the width passed for them and the margin.
        EXPECT_GE(layout.ClientWidth, std::max(343, layout.NamesLeft + 71 + 8));
        EXPECT_GE(layout.ClientWidth, 8 + layout.NoteWidth);
        EXPECT_GE(layout.ClientHeight, std::max(FixedLayout(fileSpells).ClientHeight, layout.NoteTop + 41));
    }
}

INSTANTIATE_TEST_SUITE_P(Art, FittedLayoutOf, testing::ValuesIn(EveryArtSize()),
    [](const testing::TestParamInfo<TArt>& Info) { return ArtSizeName(Info.param); });

TEST(FittedLayout, OnA40PixelTileWithTheSpriteWithinItIsTheFormDefinitions)
{
    for (const TArt art : { TArt { 40, 32, 40 }, TArt { 40, 40, 40 }, TArt { 40, 1, 1 } }) {
        TPreviewLayout fitted = FittedLayout(art.Tile, art.Tile, art.SpriteWidth, art.SpriteHeight, 71, 2);
        EXPECT_TRUE(fitted.FrameOnFloor);
        // FrameOnFloor is the one field in which the two layouts are meant to differ. Clearing it
        // lets the comparison of the whole struct check the rest.
        fitted.FrameOnFloor = false;
        EXPECT_EQ(fitted, FixedLayout(2)) << art.SpriteWidth << " x " << art.SpriteHeight;
    }
}

TEST(FittedLayout, WidensForLongNames)
{
    // 264 + 120 + 8 is 392, past the least width of 343, so here the names decide. The note stays
    // 22 narrower, at 370.
    EXPECT_EQ(FittedLayout(40, 40, 32, 40, 120, 0).ClientWidth, 264 + 120 + 8);
    EXPECT_EQ(FittedLayout(40, 40, 32, 40, 120, 0).NoteWidth, 264 + 120 + 8 - 22);
}

TEST(FixedLayout, IsTheFormDefinitionsGrownForTheFileSpells)
{
    const TPreviewLayout layout = FixedLayout();
    EXPECT_EQ(layout.TileStepX, 40);
    EXPECT_EQ(layout.FrameLeft, 100);
    EXPECT_EQ(layout.FrameTop, 100);
    EXPECT_EQ(layout.NamesLeft, 264);
    EXPECT_EQ(layout.NoteTop, 216);
    EXPECT_EQ(layout.ClientWidth, 343);
    EXPECT_EQ(layout.ClientHeight, 263);
    EXPECT_FALSE(layout.FrameOnFloor);
    // Each file spell moves the note and the window's bottom down by 24 pixels, 72 for three.
    EXPECT_EQ(FixedLayout(3).NoteTop, 216 + 72);
    EXPECT_EQ(FixedLayout(3).ClientHeight, 263 + 72);
}

// One state of the preview with the exact text expected for it; an empty text means that nothing
// differs from normal.
struct TStatusCase {
    bool Paused;
    int Pace, Tick;
    TZoom Zoom;
    const char* Text;
    bool AtScreensLimit = false;
};

class StatusLine : public testing::TestWithParam<TStatusCase> {};

TEST_P(StatusLine, SaysWhatDiffersFromTheNormalPreview)
{
    const TStatusCase c = GetParam();
    TPlayback playback;
    playback.Paused = c.Paused;
    playback.Pace = c.Pace;
    EXPECT_EQ(StatusText(playback, c.Tick, c.Zoom, c.AtScreensLimit), c.Text);
}

// Whichever part comes first has the capital letter, so "Zoom 8" stands alone but "zoom 4" follows
// a pause. Pace 2 is left unsaid, and so is zoom 1 unless the screen's limit is to be told.
INSTANTIATE_TEST_SUITE_P(Cases, StatusLine,
    testing::Values(TStatusCase { false, 2, 5, { 1, 1 }, "" }, TStatusCase { true, 2, 12, { 1, 1 }, "Paused at tick 12" },
        TStatusCase { true, 1, 12, { 4, 1 }, "Paused at tick 12 \u00B7 2\u00D7 slower \u00B7 zoom 4" },
        TStatusCase { false, 0, 0, { 1, 1 }, "4\u00D7 slower" }, TStatusCase { false, 3, 0, { 1, 1 }, "2\u00D7 faster" },
        TStatusCase { false, 4, 0, { 2, 1 }, "4\u00D7 faster \u00B7 zoom 2" }, TStatusCase { false, 2, 0, { 8, 1 }, "Zoom 8" },
        TStatusCase { false, 2, 0, { 1, 4 }, "Zoom 1/4" },
        TStatusCase { false, 2, 0, { 3, 1 }, "Zoom 3, the most the screen holds", true },
        TStatusCase { true, 2, 0, { 1, 1 }, "Paused at tick 0 \u00B7 zoom 1, the most the screen holds", true }));

TEST(Zoom, StepsFromAnEighthToEightAndPlacesPixels)
{
    EXPECT_EQ(ZoomStep({ 1, 1 }, -1), (TZoom { 1, 2 }));
    // Steps past either end stop there: 1/2 down five gives 1/8, and 7 up three gives 8.
    EXPECT_EQ(ZoomStep({ 1, 2 }, -5), (TZoom { 1, 8 }));
    EXPECT_EQ(ZoomStep({ 1, 4 }, 2), (TZoom { 1, 1 }));
    EXPECT_EQ(ZoomStep({ 7, 1 }, 3), (TZoom { 8, 1 }));
    EXPECT_TRUE(Smaller({ 1, 2 }, { 1, 1 }));
    EXPECT_FALSE(Smaller({ 2, 1 }, { 2, 1 }));
    // At 1/4 pixels 0, 4, 8 of 10 show: three on screen.
    EXPECT_EQ((TZoom { 1, 4 }).Extent(10), 3);
    // Pixel 9 shares the screen pixel of pixel 8, the last of the three: 9 / 4 rounds down to 2.
    EXPECT_EQ((TZoom { 1, 4 }).Position(9), 2);
    EXPECT_EQ((TZoom { 3, 1 }).Extent(10), 30);
    EXPECT_EQ(ZoomName({ 1, 8 }), "1/8");
}

TEST(Playback, PacesHalveAndDoubleThePeriodWithinTheirRange)
{
    TPlayback playback;
    EXPECT_EQ(playback.Period(), 75u);
    EXPECT_TRUE(playback.Slower());
    EXPECT_EQ(playback.Period(), 150u);
    EXPECT_TRUE(playback.Slower());
    EXPECT_EQ(playback.Period(), 300u);
    // At the end of the range the call reports false and the period stays as it was.
    EXPECT_FALSE(playback.Slower());
    EXPECT_EQ(playback.Period(), 300u);
    playback.Pace = NormalPace;
    EXPECT_TRUE(playback.Faster());
    // Half of 75 is 37.5 and is rounded to 38; a quarter is 18.75, rounded to 19.
    EXPECT_EQ(playback.Period(), 38u);
    EXPECT_TRUE(playback.Faster());
    EXPECT_EQ(playback.Period(), 19u);
    EXPECT_FALSE(playback.Faster());
}

} // namespace
