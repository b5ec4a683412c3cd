// The real program in a real X server: what a person sees and clicks.
#include "RealWindowFixture.h"

#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

// Only an exact match counts, so a blended edge pixel of a letter does not; an image without
// pixels gives false. TBgrPixel lists blue first, which makes { 0, 0, 255 } red.
bool HasColour(const TRefImage& Image, TBgrPixel Colour)
{
    for (TBgrPixel p : Image.Pixels)
        if (p == Colour)
            return true;
    return false;
}

TEST_F(RealWindow, ShowsTheFloorAndTheFrameWhereTheyBelong)
{
    Start();
    const TXvfb::TGeometry at = MainWindow();
    EXPECT_EQ(at.Width, 343);
    EXPECT_EQ(at.Height, 263);
    if (WindowsProgram()) {
        // Windows centres the window with its frame; without a window manager
        // Wine shows the client area alone, where the frame would have put it.
        EXPECT_NEAR(at.X, (1024 - 343) / 2, 4);
        // The frame can only push the client area down: (768 - 263) / 2 is 252, so 252 to 268 is
        // accepted.
        EXPECT_GE(at.Y, (768 - 263) / 2);
        EXPECT_LE(at.Y, (768 - 263) / 2 + 16);
    } else {
        // Integer division drops the half pixel: 681 / 2 gives 340 and 505 / 2 gives 252, with no
        // tolerance on either.
        EXPECT_EQ(at.X, (1024 - 343) / 2);
        EXPECT_EQ(at.Y, (768 - 263) / 2);
    }

    const TRefImage shot = Client(at);
    const TRefImage tile = Load(Assets() / "tile.bmp"), sprite = Load(Assets() / "player.bmp");
    // The frame: the one the model composes after some number of ticks.
    TRefImage frame = sprite;
    // The screenshot falls on a tick the test cannot know, so the model runs forward from the
    // plain sprite, each frame built from the one before, until a tick matches or 600 have been
    // tried.
    bool matched = false;
    for (int tick = 1; tick <= 600 && !matched; ++tick) {
        frame = RefComposeFrame(frame, tile, sprite);
        const TRefImage expected = RefWindow(tile, frame);
        matched = true;
        // Only the picture, 240 by 200 pixels from (16, 16), is compared; the first wrong pixel
        // ends both loops and moves on to the next tick.
        for (int y = 16; y < 216 && matched; ++y)
            for (int x = 16; x < 256 && matched; ++x)
                matched = shot.At(x, y) == expected.At(x, y);
    }
    EXPECT_TRUE(matched) << "the floor and frame on screen match no tick of the model";
    // The heading is drawn in dark text on the form's colour.
    const TRefImage heading = X->Screenshot(at.X + 264, at.Y + 16, 71, 13);
    EXPECT_TRUE(HasColour(heading, { 0, 0, 0 }));
    EXPECT_TRUE(HasColour(heading, RefFormColour));
    EXPECT_TRUE(program_->Running());
}

// Player and Tile are true for the file left out, so they are negated on the way to Start. Text is
// the message line expected in the box.
struct TMissing {
    bool Player, Tile;
    const char* Text;
};

class MissingImage : public RealWindow, public testing::WithParamInterface<TMissing> {};

TEST_P(MissingImage, OneErrorBoxAndTheProgramGoesOn)
{
    Start(!GetParam().Player, !GetParam().Tile);
    const Window box = X->WaitForWindow(BoxTitle, 15s);
    ASSERT_NE(box, 0u) << "no error box";
    // The line breaks on both sides make the message match a whole line of the box, not part of
    // one.
    EXPECT_NE(BoxText(box).find(std::string("\n") + GetParam().Text + "\n"), std::string::npos) << BoxText(box);
    Pause(3s);
    EXPECT_EQ(X->WindowsTitled(BoxTitle).size(), 1u);
    EXPECT_TRUE(program_->Running());

    CloseBox(box);
    ASSERT_NE(X->WaitForWindow(MainTitle, 10s), 0u) << "the window did not show after the box";
    Pause(3s);
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty()) << "another error box";
    EXPECT_TRUE(program_->Running());
}

// The name generator looks at Player alone, which keeps these two names distinct. GoogleTest needs
// a different name for each case, so a further case needs more than this flag.
INSTANTIATE_TEST_SUITE_P(Files, MissingImage,
    testing::Values(TMissing { true, false, "Cannot open file player.bmp." },
        TMissing { false, true, "Cannot open file tile.bmp." }),
    [](const testing::TestParamInfo<TMissing>& Info) { return Info.param.Player ? "player" : "tile"; });

TEST_F(RealWindow, EachSpellNameTurnsRedAndChangesTheFrame)
{
    Start();
    const TXvfb::TGeometry at = MainWindow();
    const TRefImage sprite = Load(Assets() / "player.bmp");
    const TBgrPixel red { 0, 0, 255 }, black { 0, 0, 0 };
    const TSpellLabel labels[] = { Shield, HolyFire, Stone, Strength, Healing };

    // Labels are told apart by Top, so no two may share it. After the click the chosen label must
    // show red and no black, and the other four black and no red.
    auto clickAndCheckHighlight = [&](TSpellLabel Selected) {
        ClickSpell(at, Selected);
        Pause(300ms);
        for (TSpellLabel label : labels) {
            const TRefImage shot = X->Screenshot(at.X + 264, at.Y + label.Top, label.Width, 13);
            const bool selected = label.Top == Selected.Top;
            EXPECT_EQ(HasColour(shot, red), selected) << label.Spell << " after clicking " << Selected.Spell;
            EXPECT_EQ(HasColour(shot, black), !selected) << label.Spell << " after clicking " << Selected.Spell;
        }
    };

    clickAndCheckHighlight(Stone);
    // Every frame pixel that lies, with its two right-hand neighbours, on the sprite is grey.
    const TRefImage stone = X->Screenshot(at.X + 100, at.Y + 100, sprite.Width, sprite.Height);
    // Counts the pixels really compared; without the check after the loops, a sprite that is
    // nearly all white would pass with almost nothing tested.
    int checked = 0;
    for (int y = 0; y < sprite.Height; ++y) {
        for (int x = 0; x + 2 < sprite.Width; ++x) {
            if (RefIsWhite(sprite.At(x, y)) || RefIsWhite(sprite.At(x + 1, y)) || RefIsWhite(sprite.At(x + 2, y)))
                continue;
            const TBgrPixel p = stone.At(x, y);
            EXPECT_TRUE(p.B == p.G && p.G == p.R) << "not grey at " << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 200);

    clickAndCheckHighlight(Strength);
    auto frames = FramesOver(at, 1500ms);
    EXPECT_EQ(frames.size(), 2u) << "Strength alternates between two frames";

    clickAndCheckHighlight(Shield);
    frames = FramesOver(at, 1500ms);
    EXPECT_EQ(frames.size(), 3u) << "Shield repeats every third frame";

    for (TSpellLabel label : { HolyFire, Healing }) {
        clickAndCheckHighlight(label);
        EXPECT_GE(FramesOver(at, 1000ms).size(), 5u) << label.Spell << " keeps changing";
    }
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty());
    EXPECT_TRUE(program_->Running());
}

TEST_F(RealWindow, KeysSelectSpellsAsClicksDo)
{
    Start();
    const TXvfb::TGeometry at = MainWindow();
    // No window manager runs here to hand out the focus, and PressKey reaches whichever window has
    // it.
    X->Focus(X->WaitForWindow(MainTitle, 5s));
    const TSpellLabel labels[] = { Shield, HolyFire, Stone, Strength, Healing };
    // Gives the name of the one red label, "none", or "more than one", which a third red label
    // leaves as it is.
    auto redLabel = [&]() -> const char* {
        const char* red = nullptr;
        for (TSpellLabel label : labels) {
            const TRefImage shot = X->Screenshot(at.X + 264, at.Y + label.Top, label.Width, 13);
            if (HasColour(shot, { 0, 0, 255 }))
                red = red ? "more than one" : label.Spell;
        }
        return red ? red : "none";
    };
    const TRefImage before = Client(at);
    // Each key starts from the selection the previous one left, so the order matters: Up after End
    // gives Strength, and Down on Healing, the last label, stays there instead of wrapping to
    // Shield.
    const struct {
        unsigned long Key;
        const char* Selects;
    } presses[] = { { XK_Down, "Shield" }, { XK_End, "Healing" }, { XK_Up, "Strength" }, { XK_3, "Stone" },
        { XK_Home, "Shield" }, { XK_5, "Healing" }, { XK_Down, "Healing" }, { XK_2, "HolyFire" }, { XK_3, "Stone" } };
    for (const auto& press : presses) {
        X->PressKey(press.Key);
        Pause(250ms);
        // Under Wine a key now and then shows later (once seen after 250 ms):
        // up to 2 s more for the selection it makes.
        for (int waited = 0; waited < 40 && std::string(redLabel()) != press.Selects; ++waited)
            Pause(50ms);
        EXPECT_STREQ(redLabel(), press.Selects) << "after key " << XKeysymToString(press.Key);
    }
    // Stone, chosen by key, turns the sprite grey as a click would.
    const TRefImage sprite = Load(Assets() / "player.bmp");
    const TRefImage tile = Load(Assets() / "tile.bmp");
    const TRefImage expected = RefWindow(tile, RefComposeFrame(sprite, tile, RefGrey(sprite, { 255, 255, 255 })));
    const TRefImage shot = Client(at);
    for (int y = 16; y < 216; ++y)
        for (int x = 16; x < 256; ++x)
            ASSERT_TRUE(shot.At(x, y) == expected.At(x, y)) << "at " << x << "," << y;
    EXPECT_NE(before, shot);
    EXPECT_TRUE(program_->Running());
}

TEST_F(RealWindow, ClickAfterThePlayerImageIsGoneStopsTheAnimation)
{
    Start();
    const TXvfb::TGeometry at = MainWindow();
    // Shield is animated, so there is movement to stop when the next click fails to load the
    // image.
    ClickSpell(at, Shield);
    Pause(300ms);
    std::filesystem::remove(folder_.Path() / "player.bmp");
    ClickSpell(at, Stone);
    const Window box = X->WaitForWindow(BoxTitle, 10s);
    ASSERT_NE(box, 0u);
    EXPECT_NE(BoxText(box).find("\nCannot open file player.bmp.\n"), std::string::npos);
    Pause(1s);
    EXPECT_EQ(X->WindowsTitled(BoxTitle).size(), 1u);
    CloseBox(box);
    Pause(500ms);
    EXPECT_EQ(FramesOver(at, 1000ms).size(), 1u) << "the frame still changes";
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty());
    EXPECT_TRUE(program_->Running());
}

} // namespace
