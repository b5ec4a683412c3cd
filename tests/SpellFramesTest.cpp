// spell-frames renders what the window shows: its frames equal the form's
// own ticks, with the same random sequence; its errors are one line, status 2.
#include "ArtImages.h"
#include "Form1Fixture.h"
#include "PngFile.h"
#include "RunProgram.h"

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Decodes a PNG into the pixel list that RefCrop returns, so that a file and a crop of the window
// compare with ==. Alpha is dropped. A file Qt cannot read gives a null image, hence 0 by 0 with
// no pixels, which equals no real frame.
TRefImage FromPng(const std::filesystem::path& File)
{
    // Whatever depth the PNG has, the loop below relies on exactly three bytes a pixel, red first.
    const QImage image = QImage(QString::fromStdString(File.string())).convertToFormat(QImage::Format_RGB888);
    TRefImage out { image.width(), image.height(), {} };
    for (int y = 0; y < image.height(); ++y) {
        // Asked for anew on each line, because Qt pads rows to a multiple of four bytes: 33 pixels
        // take 99 bytes, but the next row starts at 100.
        const std::uint8_t* row = image.constScanLine(y);
        // TBgrPixel wants blue first, so the three bytes are taken backwards: for x = 1, bytes 5,
        // 4 and 3.
        for (int x = 0; x < image.width(); ++x)
            out.Pixels.push_back({ row[3 * x + 2], row[3 * x + 1], row[3 * x] });
    }
    return out;
}

class SpellFrames : public Form1Fixture {
protected:
    TProgramResult Run(const std::vector<std::string>& Arguments)
    {
        // The tests write their input and open the results by relative names, so the program is
        // given this process's own current directory.
        return RunProgram(KESTRIN_SPELL_FRAMES, Arguments, std::filesystem::current_path());
    }
};

// The parameter is the spell as typed on the command line, which need not be the name the form
// knows it by.
class SameAsTheWindow : public SpellFrames, public testing::WithParamInterface<const char*> {};

TEST_P(SameAsTheWindow, FrameAfterFrame)
{
    // The program renders all its frames first; then the form is ticked in this process and
    // compared with them one by one. A spell that draws random numbers matches only if both sides
    // make the same draws in the same order.
    CopySampleImages();
    const std::string typed = GetParam();
    const TProgramResult run = Run({ "--spell", typed, "--ticks", "8", "--frames", "out" });
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;

    // The window with the spell selected before its first tick.
    Create();
    Form->Timer2Timer(Form.get());
    // The command line takes the caption as well as the name, while the form is given the name
    // only. "Holy Fire" becomes "HolyFire"; the other four go through unchanged.
    const std::string spell = typed == "Holy Fire" ? "HolyFire" : typed;
    CurrentSpell = spell;
    // Raised once, before the loop, so that the eight ticks belong to one unbroken run of the
    // spell, like the program's.
    SpellChanged = true;
    // Ticks count from 1, as the file names do: the picture after the first tick is
    // frame-0001.png.
    for (int tick = 1; tick <= 8; ++tick) {
        Tick();
        char name[32];
        std::snprintf(name, sizeof name, "out/frame-%04d.png", tick);
        // The crop is the 32 by 40 area at (100, 100) of the window. ASSERT ends the test at the
        // first tick that differs, which is the one worth looking at.
        ASSERT_EQ(FromPng(name), RefCrop(Client(), 100, 100, 32, 40)) << typed << ", tick " << tick;
    }
}

// GoogleTest allows only letters, digits and underscores in these names, so the space in "Holy
// Fire" rules out the spell itself and the index stands in.
INSTANTIATE_TEST_SUITE_P(Spells, SameAsTheWindow, testing::Values("Holy Fire", "HolyFire", "Healing", "Stone", "Shield"),
    [](const testing::TestParamInfo<const char*>& Info) { return std::to_string(Info.index); });

// The same spell is rendered by two separate runs, once as single files and once as a sheet, and
// the files serve as the reference for the sheet's cells.
TEST_F(SpellFrames, SheetHoldsTheFramesInTickOrder)
{
    CopySampleImages();
    ASSERT_EQ(Run({ "--spell", "Healing", "--ticks", "6", "--frames", "out" }).ExitStatus, 0);
    ASSERT_EQ(Run({ "--spell", "Healing", "--ticks", "6", "--columns", "4", "--out", "sheet.png" }).ExitStatus, 0);
    const TRefImage sheet = FromPng("sheet.png");
    // Six frames in four columns fill one row and start a second: 128 by 80 pixels.
    ASSERT_EQ(sheet.Width, 4 * 32);
    ASSERT_EQ(sheet.Height, 2 * 40);
    for (int tick = 1; tick <= 6; ++tick) {
        char name[32];
        std::snprintf(name, sizeof name, "out/frame-%04d.png", tick);
        // Cells count from 0, row by row: tick 6 is cell 5, in column 1 of row 1, so its corner is
        // at (32, 40).
        const int cell = tick - 1;
        EXPECT_EQ(RefCrop(sheet, cell % 4 * 32, cell / 4 * 40, 32, 40), FromPng(name)) << "cell " << cell;
    }
    // Pixel (101, 45) lies in column 3 of row 1, cell 7; six ticks fill only cells 0 to 5.
    EXPECT_EQ(sheet.At(3 * 32 + 5, 40 + 5), (TBgrPixel { 255, 255, 255 })) << "an empty cell";
}

TEST_F(SpellFrames, HelpNamesEveryOptionWithAnExample)
{
    const TProgramResult run = Run({ "--help" });
    EXPECT_EQ(run.ExitStatus, 0);
    // The help is looked for on standard output, where a successful run writes it, and not among
    // the errors.
    for (const char* option : { "--spell", "--ticks", "--sprite", "--tile", "--out", "--columns", "--frames", "--help",
             "Example", "Holy Fire" })
        EXPECT_NE(run.Out.find(option), std::string::npos) << option;
}

struct TBadRun {
    std::vector<std::string> Arguments;
    // A part of the message that tells this error from the others; the test checks the common
    // start and the line count itself.
    const char* Says;
};

class SpellFramesErrors : public SpellFrames, public testing::WithParamInterface<TBadRun> {};

TEST_P(SpellFramesErrors, OneLineAndStatusTwo)
{
    // With the sample pictures in place, a row fails for the mistake it holds and not for want of
    // a sprite or a tile.
    CopySampleImages();
    // Has a bitmap's two signature letters but ends inside the file header.
    WriteFile("bad.bmp", { 'B', 'M', 0, 0 });
    // A well-formed bitmap for the row that asks for 10000 ticks in one sheet: 250 * 170 * 10000
    // is 425 million sprite pixels.
    WriteFile("big.bmp", Bmp24(250, 170, std::vector<TBgrPixel>(250 * 170, { 10, 20, 30 })));
    const TProgramResult run = Run(GetParam().Arguments);
    EXPECT_EQ(run.ExitStatus, 2);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test.
    EXPECT_EQ(run.Err.rfind("spell-frames: ", 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_NE(run.Err.find(GetParam().Says), std::string::npos) << run.Err;
    // The output most rows ask for: a refused run must not leave it behind, not even empty.
    EXPECT_FALSE(std::filesystem::exists("x.png"));
}

// Each row pins one rule of the command line. "12x" must be refused whole, not read as 12, and
// --out and --frames exclude each other while one of them is required.
INSTANTIATE_TEST_SUITE_P(Table, SpellFramesErrors,
    testing::Values(TBadRun { {}, "--spell is missing" }, TBadRun { { "--bogus" }, "unknown option 'bogus'" },
        TBadRun { { "--spell", "Fireball", "--out", "x.png" }, "unknown spell \"Fireball\"" },
        TBadRun { { "--spell", "Stone" }, "give one of --out FILE and --frames DIR" },
        TBadRun { { "--spell", "Stone", "--out", "x.png", "--frames", "d" }, "give one of" },
        TBadRun { { "--spell", "Stone", "--out", "x.png", "--ticks", "0" }, "--ticks takes a whole number" },
        TBadRun { { "--spell", "Stone", "--out", "x.png", "--ticks", "12x" }, "--ticks takes a whole number" },
        TBadRun { { "--spell", "Stone", "--out", "x.png", "--columns", "-1" }, "--columns takes" },
        TBadRun { { "--spell", "Stone", "--out", "x.png", "--ticks" }, "missing value after '--ticks'" },
        TBadRun { { "--spell", "Stone", "--out", "x.png", "--sprite", "none.bmp" }, "cannot open file none.bmp" },
        TBadRun { { "--spell", "Stone", "--out", "x.png", "--tile", "bad.bmp" }, "bad.bmp: bitmap image is not valid" },
        TBadRun { { "--spell", "Stone", "--out", "x.png", "--sprite", "big.bmp", "--ticks", "10000" },
            "too large; use --frames" },
        TBadRun { { "--spell", "Stone", "--out", "x.gif", "--columns", "3" }, "--columns is for a .png sheet only" },
        TBadRun { { "--spell", "Stone", "--frames", "d", "--columns", "3" }, "--columns is for a .png sheet only" },
        TBadRun { { "--spell", "Stone", "--out", "x.txt" }, "or .frag, .fs, .fsh, .gdshader, .shader, .glsl, .wgsl or .hlsl (a shader)" },
        TBadRun { { "--spell", "Stone", "--out", "a\"b.hlsl" }, "Unity's shaders include the .hlsl by its name, which must hold no quote" },
        TBadRun { { "--spell", "Stone", "--out", "x.frag", "--scale", "2" }, "--scale does not apply to a shader" },
        TBadRun { { "--spell", "Stone", "--out", "x.glsl", "--ticks", "4" }, "--ticks does not apply to a shader" }),
    [](const testing::TestParamInfo<TBadRun>& Info) { return std::to_string(Info.index); });

// Three of the five are shaders in every language (GameMaker's with its
// vertex shader beside it, HLSL with Unity's sprite shaders); the two that
// stir are refused in one line, naming the step, and nothing is written.
TEST_F(SpellFrames, ShadersOfTheFiveBuiltInSpells)
{
    CopySampleImages();
    // Start is how the shader's first line must begin. Beside lists the endings of the files
    // written along with it, put after the spell's name in place of the extension: Shield.fsh
    // comes with Shield.vsh.
    const struct {
        const char* Extension;
        const char* Start;
        std::vector<std::string> Beside;
    } languages[] = { { "frag", "#version 300 es\n", {} }, { "fs", "// The spell \"", {} }, { "fsh", "// The spell \"", { ".vsh" } },
        { "gdshader", "shader_type canvas_item;\n", {} }, { "shader", "shader_type canvas_item;\n", {} },
        { "glsl", "#pragma language glsl3\n", {} }, { "wgsl", "// The spell \"", {} },
        { "hlsl", "// The spell \"", { ".builtin.shader", ".urp2d.shader" } } };
    // Counts the entries of the current directory; the {} is a default-made iterator, which is the
    // end.
    const auto files = [] { return std::distance(std::filesystem::directory_iterator("."), {}); };
    // Taken after the samples are copied and before the first run, so that anything a run writes
    // shows as a difference.
    const std::ptrdiff_t samples = files();
    for (const auto& [extension, start, beside] : languages) {
        for (const char* spell : { "Shield", "Stone", "Strength" }) {
            const std::string file = std::string(spell) + "." + extension;
            ASSERT_EQ(Run({ "--spell", spell, "--out", file }).ExitStatus, 0) << file;
            std::ifstream in(file);
            std::string first;
            std::getline(in, first);
            // getline removes the newline; putting it back lets a Start that ends in one demand
            // the whole line, while the others match only the beginning.
            EXPECT_EQ((first + "\n").rfind(start, 0), 0u) << file << ": " << first;
            // remove returns true only if the file was there, so this checks for the companion and
            // clears it before the count below.
            for (const std::string& companion : beside)
                EXPECT_TRUE(std::filesystem::remove(std::string(spell) + companion)) << file << ": " << companion;
            EXPECT_EQ(files(), samples + 1) << file; // the shader, and nothing else
            // Brings the count back to the samples alone for the next spell.
            std::filesystem::remove(file);
        }
        for (const char* spell : { "Holy Fire", "Healing" }) {
            const std::string file = std::string("refused.") + extension;
            const TProgramResult run = Run({ "--spell", spell, "--out", file });
            EXPECT_EQ(run.ExitStatus, 2);
            // The whole output is compared, step number included: stir is step 1 of Holy Fire and
            // step 2 of Healing. Both names begin with H, so the second letter decides.
            EXPECT_EQ(run.Err, "spell-frames: \"" + std::string(spell)
                    + "\" cannot be a shader: its step " + (spell[0] == 'H' && spell[1] == 'o' ? "1" : "2")
                    + ", stir, draws from one random stream in pixel order\n");
            EXPECT_EQ(files(), samples) << file;
        }
    }
}

// A spell whose pixels would read past the budget is refused in one line
// that names the count and the steps, and nothing is written; a budget
// given on the command line lets it through, and its header gives the count.
TEST_F(SpellFrames, ShadersPastTheTexelBudgetAreRefused)
{
    CopySampleImages();
    // An outline 8 wide that connects all 8 neighbours reads a square of 17 by 17, or 289 texels.
    // The second ring reads the first one's result at each of those, so the counts multiply: 289 *
    // 289 = 83521.
    const std::string ring = "[[spell.step]]\neffect = \"outline\"\ncolour = \"#ffd000\"\nconnect = 8\nwidth = 8\n";
    const std::string text = "[[spell]]\nname = \"Two Rings\"\n" + ring + ring;
    WriteFile("rings.toml", std::vector<std::uint8_t>(text.begin(), text.end()));
    for (const char* extension : { "frag", "fsh", "gdshader" }) {
        const std::string file = std::string("rings.") + extension;
        const TProgramResult refused = Run({ "--spells", "rings.toml", "--spell", "Two Rings", "--out", file });
        EXPECT_EQ(refused.ExitStatus, 2);
        EXPECT_EQ(refused.Err, "spell-frames: \"Two Rings\" cannot be a shader: a pixel would read 83521 texels of the sprite "
                               "through its steps 1, outline (289), and 2, outline (289), and a shader reads at most 4096\n");
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_FALSE(std::filesystem::exists("rings.vsh"));
        // The budget is inclusive: exactly the number the refusal named is enough.
        ASSERT_EQ(Run({ "--spells", "rings.toml", "--spell", "Two Rings", "--texel-budget", "83521", "--out", file }).ExitStatus, 0);
        std::ifstream in(file);
        // The extra parentheses round the first argument keep this from being parsed as the
        // declaration of a function.
        const std::string shader((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(shader.find("// A pixel reads at most 83521 texels of the sprite.\n"), std::string::npos) << file;
        // Only the .fsh writes this companion; left in place, it would fail the check for the
        // .gdshader that follows.
        std::filesystem::remove("rings.vsh");
    }
    // Zero lies just below the allowed range, and is refused as a bad number before any spell's
    // cost matters.
    const TProgramResult tight = Run({ "--spell", "Stone", "--texel-budget", "0", "--out", "stone.frag" });
    EXPECT_EQ(tight.ExitStatus, 2);
    EXPECT_EQ(tight.Err, "spell-frames: --texel-budget takes a whole number from 1 to 16777216\n");
}

// A damaged PNG, as the sprite or as the tile: one line and status 2.
class SpellFramesDamagedPng : public SpellFrames, public testing::WithParamInterface<std::tuple<TDamagedPng, const char*>> {};

TEST_P(SpellFramesDamagedPng, OneLineAndStatusTwo)
{
    const auto& [png, option] = GetParam();
    CopySampleImages();
    WriteFile("damaged.png", png.Bytes);
    // Only one picture is replaced and the other stays a sample, so the error can come from the
    // damaged file alone.
    const TProgramResult run = Run({ "--spell", "Stone", option, "damaged.png", "--out", "x.png" });
    EXPECT_EQ(run.ExitStatus, 2) << png.Name;
    // One line, with libpng's reason.
    const std::string start = "spell-frames: damaged.png: PNG image is not valid: ";
    EXPECT_EQ(run.Err.rfind(start, 0), 0u) << run.Err;
    // Beyond the fixed start there must be more than two characters: the newline and a reason of
    // at least two.
    EXPECT_GT(run.Err.size(), start.size() + 2) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_FALSE(std::filesystem::exists("x.png"));
}

// Every damaged file is tried in both roles.
INSTANTIATE_TEST_SUITE_P(Kinds, SpellFramesDamagedPng,
    testing::Combine(testing::ValuesIn(DamagedPngs()), testing::Values("--sprite", "--tile")),
    [](const testing::TestParamInfo<std::tuple<TDamagedPng, const char*>>& Info) {
        // The role is added because each file appears twice and test names must be unique. The
        // std::string makes == compare text instead of pointers.
        return std::get<0>(Info.param).Name + (std::string(std::get<1>(Info.param)) == "--tile" ? "_tile" : "_sprite");
    });

// The same picture as BMP and as PNG (with its background transparent
// instead of white) gives the same frames.
TEST_F(SpellFrames, APngAndABmpOfOnePictureGiveTheSameFrames)
{
    CopySampleImages();
    const TRefImage sprite = LoadImage("player.bmp"), tile = LoadImage("tile.bmp");
    std::vector<std::uint8_t> alpha;
    TRefImage hidden = sprite;
    for (TBgrPixel& p : hidden.Pixels) {
        // One alpha value for each pixel, in the same order; white is tested before the colour is
        // overwritten below.
        alpha.push_back(RefIsWhite(p) ? 0 : 255);
        if (RefIsWhite(p))
            p = { 12, 34, 56 }; // under alpha 0, never shown
    }
    // If the program used the colour stored under alpha 0, the dark filler would show in the
    // frames and the comparison would fail.
    WriteFile("player.png", PngRgba(sprite.Width, sprite.Height, hidden.Pixels, alpha));
    WriteFile("tile.png", PngRgba(tile.Width, tile.Height, tile.Pixels));
    for (const char* spell : { "Healing", "Strength", "Stone" }) {
        // Both outputs are PNG sheets, named after the format of their input. They are overwritten
        // for each spell, so both runs must succeed before the comparison means anything.
        ASSERT_EQ(Run({ "--spell", spell, "--ticks", "6", "--out", "bmp.png" }).ExitStatus, 0);
        ASSERT_EQ(Run({ "--spell", spell, "--ticks", "6", "--sprite", "player.png", "--tile", "tile.png", "--out", "png.png" })
                      .ExitStatus,
            0);
        EXPECT_EQ(FromPng("png.png"), FromPng("bmp.png")) << spell;
    }
}

} // namespace

namespace {

class FittedFrames : public SpellFrames, public testing::WithParamInterface<TArtSize> {};

// --fit renders what the window shows with --fit: the frame of the
// sprite's whole size, composed on the floor under it.
TEST_P(FittedFrames, AreTheFittedWindowsFrames)
{
    const TArtSize art = GetParam();
    // Written under the sample pictures' names, since the run below passes neither --sprite nor
    // --tile.
    WriteImage("player.bmp", FigureSprite(art.SpriteWidth, art.SpriteHeight));
    WriteImage("tile.bmp", PatternTile(art.Tile, art.Tile));
    const TProgramResult run = Run({ "--fit", "--spell", "Holy Fire", "--ticks", "4", "--frames", "out" });
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;

    // Set before Create, so that the form is built with the fitted layout already chosen.
    FitLayout = true;
    Create();
    Form->Timer2Timer(Form.get());
    CurrentSpell = "HolyFire";
    SpellChanged = true;
    for (int tick = 1; tick <= 4; ++tick) {
        Tick();
        char name[32];
        std::snprintf(name, sizeof name, "out/frame-%04d.png", tick);
        const TRefImage frame = FromPng(name);
        // The size is checked before the pixels, so that a frame of the wrong size is reported as
        // a number.
        ASSERT_EQ(frame.Width, art.SpriteWidth);
        ASSERT_EQ(frame.Height, art.SpriteHeight);
        ASSERT_EQ(frame, FrameArea(art.SpriteWidth, art.SpriteHeight)) << "tick " << tick;
    }
}

INSTANTIATE_TEST_SUITE_P(Art, FittedFrames,
    testing::Values(TArtSize { 16, 200, 150 }, TArtSize { 64, 8, 8 }, TArtSize { 40, 32, 40 }),
    [](const testing::TestParamInfo<TArtSize>& Info) { return ArtSizeName(Info.param); });

TEST_F(SpellFrames, FitLeavesNoSmearWhereTheTileDoesNotReach)
{
    WriteImage("player.bmp", FigureSprite(200, 150));
    WriteImage("tile.bmp", PatternTile(16, 16));
    // The same pictures and spell in both layouts, each into a directory of its own, so that --fit
    // is the only difference.
    for (const bool fit : { false, true }) {
        std::vector<std::string> arguments { "--spell", "Stone", "--ticks", "3", "--frames", fit ? "fit" : "fixed" };
        if (fit)
            arguments.push_back("--fit");
        const TProgramResult run = Run(arguments);
        ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    }
    // Stone changes the sprite at its first tick only: later frames differ
    // only where an earlier frame stays in the buffer.
    EXPECT_EQ(FromPng("fit/frame-0002.png"), FromPng("fit/frame-0003.png"));
    // The counterpart that gives the line above its meaning: with these sizes the fixed layout
    // does keep something of an earlier frame. Were these two equal, equal fitted frames would
    // prove nothing.
    EXPECT_NE(FromPng("fixed/frame-0002.png"), FromPng("fixed/frame-0003.png"));
}

} // namespace
