// --fit in the window: the floor's tiles side by side at their own size,
// the sprite frame composed on the floor, the names and the note clear of
// both, and for the sample's 40-pixel tile the window as without it.
#include "ArtImages.h"
#include "Form1Fixture.h"

#include <algorithm>
#include <string>

namespace {

using TArt = TArtSize;

class FitLayoutWindow : public Form1Fixture, public testing::WithParamInterface<TArt> {
protected:
    void CreateWith(const TArt& Art, bool Fit)
    {
        WriteImage("player.bmp", FigureSprite(Art.SpriteWidth, Art.SpriteHeight));
        WriteImage("tile.bmp", PatternTile(Art.Tile, Art.Tile));
        FitLayout = Fit;
        Create();
        Form->Timer2Timer(Form.get());
    }
};

TEST_P(FitLayoutWindow, HasNoGapsCoversNothingAndDoesNotSmear)
{
    const TArt art = GetParam();
    CreateWith(art, true);
    ASSERT_TRUE(Errors.empty()) << Errors.front();
    Tick(3);
    const TRefImage client = Client(), tile = PatternTile(art.Tile, art.Tile);
    // Every floor pixel outside the frame is its tile's.
    const int frameLeft = 16 + 2 * art.Tile + 4, frameTop = frameLeft;
    EXPECT_EQ(Form->State.Layout.FrameLeft, frameLeft);
    const auto amiss = FirstFloorPixelAmiss(client, tile, art);
    EXPECT_FALSE(amiss) << "floor pixel " << amiss->first << ", " << amiss->second;
    // The names and the note stand clear of the floor and the frame, inside the window.
    const int right = std::max(16 + 6 * art.Tile, frameLeft + art.SpriteWidth);
    const int bottom = std::max(16 + 5 * art.Tile, frameTop + art.SpriteHeight);
    for (TLabel* name : { Form->Label2, Form->Label6, Form->Label7, Form->Label4, Form->Label5, Form->Label3 }) {
        EXPECT_EQ(name->Left(), right + 8) << name->Caption();
        EXPECT_LE(name->Left() + name->Width(), Form->ClientWidth()) << name->Caption();
    }
    EXPECT_GE(Form->Label8->Top(), bottom);
    EXPECT_LE(Form->Label8->Top() + Form->Label8->Height(), Form->ClientHeight());
    EXPECT_GE(Form->ClientWidth(), 343);
    EXPECT_GE(Form->ClientHeight(), 263);
    // With no spell, frame after frame is the same: nothing of an earlier one stays.
    const TRefImage before = FrameArea(art.SpriteWidth, art.SpriteHeight);
    Tick();
    EXPECT_EQ(FrameArea(art.SpriteWidth, art.SpriteHeight), before);
}

INSTANTIATE_TEST_SUITE_P(Art, FitLayoutWindow, testing::ValuesIn(EveryArtSize()),
    [](const testing::TestParamInfo<TArt>& Info) { return ArtSizeName(Info.param); });

class FitOnAFortyPixelTile : public FitLayoutWindow {};

TEST_P(FitOnAFortyPixelTile, ChangesNoPixel)
{
    std::vector<TRefImage> windows;
    for (bool fit : { false, true }) {
        CreateWith(GetParam(), fit);
        CurrentSpell = "Healing";
        SpellChanged = true;
        SetRandomSource(&Random);
        Random = TPcg32();
        Tick(6);
        windows.push_back(Client());
        Form.reset();
    }
    EXPECT_EQ(windows[1], windows[0]);
}

INSTANTIATE_TEST_SUITE_P(Art, FitOnAFortyPixelTile,
    testing::Values(TArt { 40, 40, 40 }, TArt { 40, 32, 40 }, TArt { 40, 8, 8 }),
    [](const testing::TestParamInfo<TArt>& Info) { return ArtSizeName(Info.param); });

TEST_F(FitLayoutWindow, FollowsASavedSpriteOfAnotherSize)
{
    CreateWith({ 16, 8, 8 }, true);
    Tick();
    EXPECT_EQ(Form->ClientWidth(), 343);
    WriteImage("player.bmp", FigureSprite(300, 20));
    Form->FileWatcher1Change(Form->FileWatcher1);
    Tick();
    ASSERT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(Form->Label6->Left(), 16 + 2 * 16 + 4 + 300 + 8);
    EXPECT_EQ(Form->ClientWidth(), Form->Label6->Left() + 71 + 8);
    const TRefImage before = FrameArea(300, 20);
    Tick();
    EXPECT_EQ(FrameArea(300, 20), before);
}

// The spells file's names stand in the column of the five, at start and
// after every save of the spells, the sprite or the tile.
TEST_P(FitLayoutWindow, PutsEverySpellNameInOneColumn)
{
    const TArt art = GetParam();
    WriteFile("spells.toml", std::vector<std::uint8_t>());
    const std::string spells = "[[spell]]\nname = \"Glow\"\n[[spell.step]]\neffect = \"cycle\"\n"
                               "[[spell]]\nname = \"Turn\"\n[[spell.step]]\neffect = \"invert\"\n";
    const auto write = [](const std::string& Text) { WriteFile("spells.toml", std::vector<std::uint8_t>(Text.begin(), Text.end())); };
    write(spells);
    CreateWith(art, true);
    ASSERT_TRUE(Errors.empty()) << Errors.front();
    const auto expectOneColumn = [&](const char* After) {
        ASSERT_EQ(Form->SpellFileLabels.size(), 2u) << After;
        for (TLabel* name : { Form->Label2, Form->Label6, Form->Label7, Form->Label4, Form->Label5, Form->Label3,
                 Form->SpellFileLabels[0], Form->SpellFileLabels[1] })
            EXPECT_EQ(name->Left(), Form->State.Layout.NamesLeft) << name->Caption() << " after " << After;
    };
    expectOneColumn("the start");
    write(spells + " # saved again\n");
    Form->FileWatcher3Change(Form->FileWatcher3);
    expectOneColumn("a save of the spells");
    WriteImage("player.bmp", FigureSprite(art.SpriteWidth + 30, art.SpriteHeight));
    Form->FileWatcher1Change(Form->FileWatcher1);
    Tick();
    expectOneColumn("a save of the sprite");
    WriteImage("tile.bmp", PatternTile(art.Tile + 8, art.Tile + 8));
    Form->FileWatcher2Change(Form->FileWatcher2);
    expectOneColumn("a save of the tile");
    ASSERT_TRUE(Errors.empty()) << Errors.front();
}

} // namespace
