// The tick's steps without a window: every spell on a sprite, and the frame
// composed over the floor, against the model of their rules. Plain C++, so
// that they run on every CPU the core is built for.
#include "BmpFile.h"
#include "Random.h"
#include "ReferenceModel.h"
#include "SpellEffects.h"
#include "SpellRun.h"
#include "SpellTick.h"
#include "SpellsFile.h"

#include <gtest/gtest.h>

namespace {

// Runs spells through TSpellRun on small synthetic images and compares the pixels after each tick
// with a reference: the Ref functions, or a second run that works another way. A run is started
// from loaded bitmaps, then ticked with the bitmaps it changes in place and the pixel rows filled
// from them; what it returns is the picture to draw. Each tick builds on the one before, so order
// matters throughout, and where a spell draws random numbers the model must draw the same ones in
// the same sequence.
constexpr TBgrPixel W { 255, 255, 255 };

// 9 x 7 of strong colours, near-white, low reds in the deeper rows, and
// white background: every branch of every spell.
TRefImage Sprite()
{
    TRefImage image { 9, 7, {} };
    // Pixels are pushed row by row, so x, y is at index y * 9 + x. The background test comes
    // first: x = 3, y = 1 has x * y = 3 but is white, because 3 + 2 is divisible by 5, while x =
    // 1, y = 3 becomes near-white. No channel wraps: blue reaches 232, green falls to 50 and red
    // reaches 26.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            image.Pixels.push_back((x + 2 * y) % 5 == 0 ? W
                    : (x * y) % 7 == 3                  ? TBgrPixel { 254, 255, 255 }
                                                        : TBgrPixel { std::uint8_t(x * 29), std::uint8_t(200 - y * 25), std::uint8_t(y * 3 + x) });
    return image;
}

void Put(TBitmap& Bitmap, const TRefImage& Image)
{
    Bitmap.SetSize(Image.Width, Image.Height);
    for (int y = 0; y < Image.Height; ++y)
        for (int x = 0; x < Image.Width; ++x)
            SetPixel(Bitmap, x, y, Image.At(x, y));
}

class SpellTick : public testing::TestWithParam<TSpell> {
protected:
    // The random source is global, so the previous one has to be put back before random_ goes away
    // with the fixture. Each test gets a new fixture, and so a sequence from its start.
    void SetUp() override { previous_ = SetRandomSource(&random_); }
    void TearDown() override { SetRandomSource(previous_); }

    TPcg32 random_; // the program's sequence, from its start
    TRandomSource* previous_ = nullptr;
};

TEST_P(SpellTick, SpriteAndFrameFollowTheModelTickAfterTick)
{
    const TSpell spell = GetParam();
    TBitmap sprite, tile, frame, client;
    Put(sprite, Sprite());
    Put(frame, Sprite());
    TRefImage tileImage { 6, 5, {} };
    // White at every seventh pixel puts the sprites' background colour inside the floor too. Blue
    // wraps from i = 26 on, where 260 is stored as 4.
    for (int i = 0; i < 30; ++i)
        tileImage.Pixels.push_back(i % 7 == 0 ? W : TBgrPixel { std::uint8_t(10 * i), 90, 140 });
    Put(tile, tileImage);
    for (TBitmap* keyed : { &sprite, &frame }) {
        keyed->SetTransparentColor(clWhite);
        keyed->SetTransparent(true);
    }
    client.SetSize(343, 263, clBtnFace);
    const TPreviewLayout layout = FixedLayout();
    DrawFloor(*client.Canvas(), tile, layout);
    TFrameComposer composer;
    PixelArray rows;
    FillPixelArray(rows, sprite);
    // Declared before the run, so that the definition Find points to outlives it.
    const TSpellbook spellbook;
    TSpellRun run;
    run.Start(spellbook.Find(spell.Name), sprite);

    // A second generator in the same starting state as the fixture's. The images agree only while
    // the spell and the model ask for the same numbers, in the same order and with the same
    // bounds.
    TPcg32 modelRandom;
    TRefImage model = Sprite(), modelFrame = Sprite();
    for (int tick = 1; tick <= 6; ++tick) {
        // The tick runs first, as an argument: it changes the sprite, and its result is then
        // composed into the frame. The frame is carried from tick to tick, as modelFrame is below.
        composer.Compose(frame, tile, run.Tick(sprite, rows), layout, clBtnFace);
        composer.Show(frame, *client.Canvas(), layout.FrameLeft, layout.FrameTop, layout);
        model = RefSpellTick(model, std::string(spell.Name), [&](int N) { return int(modelRandom.RandomInt(std::uint32_t(N))); });
        modelFrame = RefComposeFrame(modelFrame, tileImage, model);
        // ASSERT rather than EXPECT: later ticks build on this image, so after a first difference
        // they would only repeat it.
        ASSERT_EQ(RefFromBitmap(sprite), model) << spell.Name << ", tick " << tick;
        // Compares the whole client, so a pixel drawn outside the frame's place shows up as well.
        // The floor was drawn only once, before the loop.
        ASSERT_EQ(RefFromBitmap(client), RefWindow(tileImage, modelFrame)) << spell.Name << ", tick " << tick;
    }
}


// A character of three frames, each its own variation of the sprite.
TRefImage CharacterFrame(int Frame)
{
    TRefImage image = Sprite();
    // White pixels are skipped, so the background has the same shape in each frame. Green may
    // wrap, as 200 + 80 gives 24 in frame 2, but no pixel turns white by it, since blue stays at
    // 254 or less.
    for (TBgrPixel& p : image.Pixels)
        if (!RefIsWhite(p))
            p.G = std::uint8_t(p.G + 40 * Frame);
    return image;
}

TEST_P(SpellTick, EveryFrameOfACharacterBuildsUpFrameByFrameInOrder)
{
    const TSpell spell = GetParam();
    constexpr int Frames = 3;
    // Held by pointer, so the bitmaps stay where they are while the vector grows and the raw
    // pointers in frames remain valid.
    std::vector<std::unique_ptr<TBitmap>> copies;
    std::vector<PixelArray> rows(Frames);
    std::vector<TRefImage> models;
    for (int i = 0; i < Frames; ++i) {
        copies.push_back(std::make_unique<TBitmap>());
        Put(*copies.back(), CharacterFrame(i));
        FillPixelArray(rows[std::size_t(i)], *copies.back());
        models.push_back(CharacterFrame(i));
    }
    std::vector<TBitmap*> frames;
    for (auto& copy : copies)
        frames.push_back(copy.get());
    const TSpellbook spellbook;
    TSpellRun run;
    // A vector of TBitmap* does not convert to one of const TBitmap*, so the list is built anew
    // from its iterators.
    run.Start(spellbook.Find(spell.Name), std::vector<const TBitmap*>(frames.begin(), frames.end()));
    TPcg32 modelRandom;
    for (int tick = 0; tick < 7; ++tick) {
        // Gives 0, 2, 1, 0, 2, 1, 0: the shown frame jumps about, yet each tick must advance all
        // three.
        const int shown = (tick * 2) % Frames; // whichever frame the clock picks
        const TBitmap* drawn = run.Tick(frames, rows, shown);
        // One generator serves all the frames, so the model has to take them in index order within
        // a tick. Another order would hand the random numbers to the wrong frames.
        for (int i = 0; i < Frames; ++i)
            models[std::size_t(i)] = RefSpellTick(models[std::size_t(i)], std::string(spell.Name),
                [&](int N) { return int(modelRandom.RandomInt(std::uint32_t(N))); });
        // The same pointer, not just equal pixels: with no look step the run returns the frame
        // itself.
        EXPECT_EQ(drawn, frames[std::size_t(shown)]);
        for (int i = 0; i < Frames; ++i)
            ASSERT_EQ(RefFromBitmap(*frames[std::size_t(i)]), models[std::size_t(i)])
                << spell.Name << ", tick " << tick << ", frame " << i;
    }
}

TEST(CharacterSpell, LookStepsShowTheShownFrameAndARepeatStartsEveryFrameOverFromItsLoad)
{
    const std::vector<TSpellDefinition> spells = ParseSpells(R"(
[[spell]]
name = "Turn"
ticks = 2
[[spell.step]]
effect = "invert"
[[spell.step]]
effect = "tint"
colour = "#000000"
amount = 1.0
from = 1
)", "test.toml");
    const TSpellbook spellbook(spells);
    // Two sets of equal bitmaps: ticks write into copies, while loaded keeps the images the run
    // was started from.
    std::vector<std::unique_ptr<TBitmap>> copies, loaded;
    std::vector<PixelArray> rows(2);
    for (int i = 0; i < 2; ++i) {
        copies.push_back(std::make_unique<TBitmap>());
        Put(*copies.back(), CharacterFrame(i));
        FillPixelArray(rows[std::size_t(i)], *copies.back());
        loaded.push_back(std::make_unique<TBitmap>());
        Put(*loaded.back(), CharacterFrame(i));
    }
    std::vector<TBitmap*> frames { copies[0].get(), copies[1].get() };
    TSpellRun run;
    run.Start(spellbook.Find("Turn"), std::vector<const TBitmap*> { loaded[0].get(), loaded[1].get() });
    const TRGBKey white = MakeRGBKey(255, 255, 255);
    // Tick 0: both frames inverted, frame 1 shown as it is.
    EXPECT_EQ(run.Tick(frames, rows, 1), frames[1]);
    EXPECT_EQ(RefFromBitmap(*frames[0]), RefInvert(CharacterFrame(0), white));
    EXPECT_EQ(RefFromBitmap(*frames[1]), RefInvert(CharacterFrame(1), white));
    // Tick 1: both back as loaded; the tint blackens a copy of frame 0 only.
    const TBitmap* look = run.Tick(frames, rows, 0);
    // The tint must land on a bitmap of the run's own. Drawn into frames[0], it would become part
    // of what later ticks build on.
    ASSERT_NE(look, nullptr);
    EXPECT_NE(look, frames[0]);
    // Two inversions restore each pixel here because CharacterFrame yields no black, which would
    // turn into background white and stay so.
    EXPECT_EQ(RefFromBitmap(*frames[1]), CharacterFrame(1));
    const TRefImage tinted = RefFromBitmap(*look);
    for (std::size_t i = 0; i < tinted.Pixels.size(); ++i)
        EXPECT_EQ(tinted.Pixels[i], RefIsWhite(CharacterFrame(0).Pixels[i]) ? W : (TBgrPixel { 0, 0, 0 }));
    // Tick 2 starts over: from the frames as loaded, inverted again.
    EXPECT_EQ(run.Tick(frames, rows, 1), frames[1]);
    // The tint has from = 1, so it is not due on the first tick of the repeat, and the frame
    // itself is returned again.
    EXPECT_EQ(RefFromBitmap(*frames[0]), RefInvert(CharacterFrame(0), white));
}

// Test names may hold only letters, digits and underscores, so the suffix is the Name: a caption
// such as "Holy Fire" has a space.
INSTANTIATE_TEST_SUITE_P(Spells, SpellTick, testing::ValuesIn(SpellList),
    [](const testing::TestParamInfo<TSpell>& Info) { return std::string(Info.param.Name); });

TEST(SpellTable, NamesLabelsAndEffectsAreAsTheWindowListsThem)
{
    std::vector<std::string> captions;
    for (const TSpell& spell : SpellList)
        captions.emplace_back(spell.Caption);
    EXPECT_EQ(captions, (std::vector<std::string> { "Shield", "Holy Fire", "Stone", "Strength", "Healing" }));
    EXPECT_EQ(SpellIndexOf("HolyFire"), 1);
    EXPECT_EQ(SpellIndexOf("Holy Fire"), -1) << "the selection holds names, not captions";
    // The five are data like a spells file's, in the same order.
    const TSpellbook spellbook;
    // Must stop the test on a mismatch, since the loop indexes both lists by one count.
    ASSERT_EQ(spellbook.Spells().size(), SpellList.size());
    for (std::size_t i = 0; i < SpellList.size(); ++i) {
        EXPECT_EQ(spellbook.Spells()[i].Name, SpellList[i].Name);
        EXPECT_EQ(spellbook.Spells()[i].Caption, SpellList[i].Caption);
    }
    std::vector<TEffect> healing;
    for (const TSpellStep& step : spellbook.Find("Healing")->Steps)
        healing.push_back(step.Effect);
    EXPECT_EQ(healing, (std::vector<TEffect> { TEffect::Cycle, TEffect::Stir }));
    EXPECT_EQ(spellbook.Find("healing"), nullptr) << "names compare exactly";
    // Comparing pointers shows that both lookups reach the same definition.
    EXPECT_EQ(spellbook.FindTyped("holy FIRE"), spellbook.Find("HolyFire")) << "typed names in any case";
}

// A spell that draws nothing at random lets each frame of a character be
// built up alone, in closed form, from its load: every tick shows the very
// pixels that building up every frame's copy tick by tick shows. Cycle,
// invert and grey in every order, with from, until and every, repeating,
// ending, and under look steps.
TEST(CharacterSpell, FramesBuiltUpAloneEqualFramesBuiltUpTogether)
{
    const std::string orders[][3] = { { "cycle", "invert", "grey" }, { "cycle", "grey", "invert" },
        { "invert", "cycle", "grey" }, { "invert", "grey", "cycle" }, { "grey", "cycle", "invert" },
        { "grey", "invert", "cycle" } };
    // Entry i goes to the step in place i, whatever its effect, so across the six orders each
    // effect meets each schedule line.
    const std::string schedules[][3] = { { "", "", "" }, { "every = 2\n", "from = 3\nevery = 3\n", "from = 5\n" },
        { "from = 1\nuntil = 9\n", "every = 4\n", "from = 2\nuntil = 3\n" },
        { "from = 6\n", "from = 6\n", "from = 6\nevery = 5\n" } };
    // No length, a length that starts over, since repeating is the default, and one that ends for
    // good.
    const std::string ends[] = { "", "ticks = 5\n", "ticks = 7\nrepeat = false\n" };
    const std::string looks[] = { "", "[[spell.step]]\neffect = \"tint\"\ncolour = \"#203040\"\namount = [[0, 0.0], [8, 1.0]]\n"
                                      "[[spell.step]]\neffect = \"blink\"\nperiod = 4\nfrom = 2\n" };
    std::string text;
    int count = 0;
    const auto addSpell = [&](const std::string& Body) {
        text += "[[spell]]\nname = \"S" + std::to_string(count++) + "\"\n" + Body;
    };
    for (const auto& order : orders)
        for (const auto& schedule : schedules) {
            std::string steps;
            for (int i = 0; i < 3; ++i)
                steps += "[[spell.step]]\neffect = \"" + order[i] + "\"\n" + schedule[i];
            // The end keys must precede the steps: in TOML a key after a [[spell.step]] header
            // belongs to that step. The mix makes 6 * 4 * 3 * 2 = 144 spells.
            for (const std::string& end : ends)
                for (const std::string& look : looks)
                    addSpell(end + steps + look);
        }
    // Two of one effect, and one that never runs.
    addSpell("[[spell.step]]\neffect = \"cycle\"\n[[spell.step]]\neffect = \"cycle\"\nevery = 2\n"
             "[[spell.step]]\neffect = \"grey\"\nfrom = 40\n");
    addSpell("[[spell.step]]\neffect = \"grey\"\nfrom = 9\n[[spell.step]]\neffect = \"grey\"\nfrom = 4\n"
             "[[spell.step]]\neffect = \"invert\"\n");
    // The file's limit is 16 spells: read in pieces of 16.
    std::vector<TSpellDefinition> spells;
    // Here at stands on a [[spell]] header, and searching from end + 1 steps past it. After 16
    // finds, end is the header that opens the next piece. Step headers do not match, having a dot
    // where the bracket would be. The npos check is needed because npos + 1 is 0, which would
    // restart the search at the top. The 148 spells make nine full pieces and one of four.
    for (std::size_t at = 0, spell = 0; at < text.size(); ++spell) {
        std::size_t end = at;
        for (int i = 0; i < 16 && end != std::string::npos; ++i)
            end = text.find("[[spell]]", end + 1);
        const std::string piece = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        for (TSpellDefinition& read : ParseSpells(piece, "mixes.toml"))
            spells.push_back(std::move(read));
        at = end == std::string::npos ? text.size() : end;
    }
    // Catches a spell lost or read twice at a cut between pieces.
    ASSERT_EQ(int(spells.size()), count);
    const TSpellbook builtIn;
    for (const char* name : { "Shield", "Stone", "Strength" })
        spells.push_back(*builtIn.Find(name));

    constexpr int Frames = 3;
    std::vector<std::unique_ptr<TBitmap>> loaded;
    for (int i = 0; i < Frames; ++i) {
        TRefImage frame = CharacterFrame(i);
        // Row 4, column 3 of the nine-wide image, a coloured pixel until now.
        frame.Pixels[4 * 9 + 3] = { 0, 0, 0 }; // black, which an inversion makes background
        loaded.push_back(std::make_unique<TBitmap>());
        Put(*loaded.back(), frame);
    }
    for (const TSpellDefinition& spell : spells) {
        TSpellRun together, alone;
        // A run with no spell started counts as able to run alone.
        ASSERT_TRUE(alone.FramesRunAlone());
        std::vector<std::unique_ptr<TBitmap>> copies;
        std::vector<TBitmap*> frames;
        std::vector<PixelArray> rows(Frames);
        for (int i = 0; i < Frames; ++i) {
            copies.push_back(std::make_unique<TBitmap>());
            copies.back()->Assign(*loaded[std::size_t(i)]);
            FillPixelArray(rows[std::size_t(i)], *copies.back());
            frames.push_back(copies.back().get());
        }
        const std::vector<const TBitmap*> loadedFrames { loaded[0].get(), loaded[1].get(), loaded[2].get() };
        // Both runs point into spells, which is complete by now, so no growth can move the
        // definitions.
        together.Start(&spell, loadedFrames);
        alone.Start(&spell, loadedFrames);
        ASSERT_TRUE(alone.FramesRunAlone()) << spell.Name;
        TBitmap frame;
        PixelArray frameRows;
        for (int tick = 0; tick < 30; ++tick) {
            // The tick / 5 term breaks the steady pattern: ticks 4 and 5 both show frame 2.
            const int shown = (tick * 2 + tick / 5) % Frames;
            const TBitmap* drawnTogether = together.Tick(frames, rows, shown);
            // The lone frame is loaded afresh for each tick, so TickAlone has to reach in one call
            // what the other run built up over all its ticks. The rows are filled after Assign, to
            // describe the pixels just loaded.
            frame.Assign(*loaded[std::size_t(shown)]);
            FillPixelArray(frameRows, frame);
            const TBitmap* drawnAlone = alone.TickAlone(frame, frameRows);
            // A tick may have nothing to draw and return null. Both runs must agree on that before
            // either picture is read.
            ASSERT_EQ(drawnTogether == nullptr, drawnAlone == nullptr) << spell.Name << ", tick " << tick;
            if (drawnTogether) {
                ASSERT_EQ(RefFromBitmap(*drawnAlone), RefFromBitmap(*drawnTogether)) << spell.Name << ", tick " << tick;
            }
            // Checked even when nothing is drawn: the built-up frame must match too, apart from
            // what look steps show.
            ASSERT_EQ(RefFromBitmap(frame), RefFromBitmap(*frames[std::size_t(shown)])) << spell.Name << ", tick " << tick;
        }
    }
    // A step that stirs draws across the frames: they cannot run alone.
    TSpellRun stirring;
    stirring.Start(builtIn.Find("Healing"), std::vector<const TBitmap*> { loaded[0].get() });
    EXPECT_FALSE(stirring.FramesRunAlone());
}

} // namespace
