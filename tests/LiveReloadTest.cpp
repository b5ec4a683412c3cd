// The window follows its files: a saved sprite restarts the spell from the
// new pixels, a saved tile redraws the floor, and files that were missing at
// start-up start the window when they appear.
#include "Form1Fixture.h"
#include "QtWait.h"

#include <filesystem>

namespace {

// A 6 x 5 sprite on white, unlike the sample one.
TRefImage OtherSprite()
{
    TRefImage image { 6, 5, std::vector<TBgrPixel>(30, { 255, 255, 255 }) };
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 5; ++x)
            image.At(x, y) = { std::uint8_t(40 * x), 90, std::uint8_t(200 - 30 * y) };
    return image;
}

class LiveReload : public Form1Fixture {
protected:
    // As an editor saves: a new file renamed over the old one.
    void Save(const std::string& Name, const TRefImage& Image)
    {
        WriteImage(Name + ".part", Image);
        std::filesystem::rename(Name + ".part", Name);
    }
};

TEST_F(LiveReload, ASavedSpriteRestartsTheSelectedSpellFromItsPixels)
{
    CopySampleImages();
    Create();
    Form->Show();
    CurrentSpell = "Stone";
    SpellChanged = true;
    Tick();
    Save("player.bmp", OtherSprite());
    const TRefImage grey = RefGrey(OtherSprite(), { 255, 255, 255 });
    EXPECT_TRUE(RunEventsUntil([&] { return !SpellChanged && RefFromBitmap(*Sprite) == grey; }, 3000));
    EXPECT_EQ(FrameBuffer->Width(), 6) << "the frame takes the new size";
    EXPECT_EQ(CurrentSpell, "Stone");
    EXPECT_TRUE(Errors.empty());
}

TEST_F(LiveReload, WithNoSpellYetTheSavedSpriteSimplyShows)
{
    CopySampleImages();
    Create();
    Form->Show();
    Save("player.bmp", OtherSprite());
    EXPECT_TRUE(RunEventsUntil([&] { return !SpellChanged && RefFromBitmap(*Sprite) == OtherSprite(); }, 3000));
    const TRefImage tile = LoadImage("tile.bmp");
    EXPECT_TRUE(RunEventsUntil(
        [&] { return Client() == RefWindow(tile, RefComposeFrame(OtherSprite(), tile, OtherSprite())); }, 3000));
    EXPECT_TRUE(CurrentSpell.empty());
    EXPECT_TRUE(Errors.empty());
}

TEST_F(LiveReload, ASavedTileRedrawsTheFloor)
{
    CopySampleImages();
    Create();
    Form->Show();
    TRefImage tile { 40, 40, {} };
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            tile.Pixels.push_back({ std::uint8_t(x * 6), 120, std::uint8_t(y * 6) });
    Save("tile.bmp", tile);
    const TRefImage floor = RefFloor(tile);
    auto floorShows = [&] {
        const TRefImage client = Client();
        for (int y = 16; y < 216; ++y)
            for (int x = 16; x < 256; ++x)
                if ((x < 100 || y < 100 || x >= 132 || y >= 140) && !(client.At(x, y) == floor.At(x, y)))
                    return false;
        return true;
    };
    EXPECT_TRUE(RunEventsUntil(floorShows, 3000));
    EXPECT_TRUE(Errors.empty());
}

TEST_F(LiveReload, MissingFilesThatAppearStartTheWindow)
{
    Create();
    ASSERT_EQ(Errors, std::vector<std::string> { "Cannot open file player.bmp" });
    Form->Show();
    RunEventsFor(200);
    std::filesystem::copy_file(std::filesystem::path(KESTRIN_ASSETS_DIR) / "tile.bmp", "tile.bmp");
    std::filesystem::copy_file(std::filesystem::path(KESTRIN_ASSETS_DIR) / "player.bmp", "player.bmp");
    const TRefImage tile = LoadImage("tile.bmp"), sprite = LoadImage("player.bmp");
    const TRefImage window = RefWindow(tile, RefComposeFrame(sprite, tile, sprite));
    EXPECT_TRUE(RunEventsUntil([&] { return Client() == window; }, 5000));
    RunEventsFor(500);
    // Whichever of the two came first, a file caught before the other shows no box.
    EXPECT_EQ(Errors.size(), 1u) << Errors.back();
}

} // namespace
