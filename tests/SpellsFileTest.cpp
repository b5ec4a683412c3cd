// Spells files: what a file says, read into definitions, and each kind of
// mistake reported at the line and column of the offending value.
#include "SpellsFile.h"

#include <gtest/gtest.h>


namespace {

// Two spells between them cover given values, defaults and every form an amount can take. The
// second has three steps, so their order is checked as well as their contents.
TEST(SpellsFile, ReadsTheSpellsInTheirOrderWithEveryStep)
{
    // The keys in the text follow the [[spell]] or [[spell.step]] header above them, so each new
    // header closes the table before it. The blank line in the middle ends nothing.
    const auto spells = ParseSpells(R"(
[[spell]]
name = "Hit Flash"
ticks = 4
[[spell.step]]
effect = "tint"
colour = "#FFffff"
amount = [[0, 1.0], [3, 0.0]]

[[spell]]
name = "Poison"
[[spell.step]]
effect = "stir"
channel = "green"
from = 2
until = 9
every = 3
[[spell.step]]
effect = "dissolve"
amount = 0.25
seed = 4294967295
edge = "#ff8000"
[[spell.step]]
effect = "blink"
period = 5
)",
        "spells.toml");
    // ASSERT rather than EXPECT, since the lines below index into the vector and would read past
    // its end if a spell were missing.
    ASSERT_EQ(spells.size(), 2u);
    const TSpellDefinition& flash = spells[0];
    EXPECT_EQ(flash.Name, "Hit Flash");
    // No caption is given in the file, so the name serves as one.
    EXPECT_EQ(flash.Caption, "Hit Flash");
    EXPECT_EQ(flash.Ticks, 4);
    // The file says nothing of repeat, so this is the default. Giving repeat without ticks is a
    // mistake, as the case RepeatWithoutTicks shows.
    EXPECT_TRUE(flash.Repeat);
    ASSERT_EQ(flash.Steps.size(), 1u);
    EXPECT_EQ(flash.Steps[0].Effect, TEffect::Tint);
    // The text is "#FFffff": hex digits are taken in either case.
    EXPECT_EQ(flash.Steps[0].Colour, (TRgb { 255, 255, 255 }));
    EXPECT_EQ(flash.Steps[0].Blend, TBlend::Mix);
    // Amounts are kept as whole weights out of 256, not as fractions: 1.0 at tick 0 becomes { 0,
    // 256 } and 0.0 at tick 3 becomes { 3, 0 }.
    EXPECT_EQ(flash.Steps[0].Amount.Keys, (std::vector<TKeyWeight> { { 0, 256 }, { 3, 0 } }));

    const TSpellDefinition& poison = spells[1];
    // Without a ticks key the field stays unset, which differs from 0: a written 0 is refused (the
    // case NoTicks).
    EXPECT_FALSE(poison.Ticks);
    ASSERT_EQ(poison.Steps.size(), 3u);
    // Channels are numbered in the order red, green, blue, so "green" is 1.
    EXPECT_EQ(poison.Steps[0].Channel, 1);
    EXPECT_EQ(poison.Steps[0].From, 2);
    EXPECT_EQ(poison.Steps[0].Until, 9);
    EXPECT_EQ(poison.Steps[0].Every, 3);
    // A plain number is read as a single key frame at tick 0, here with weight 0.25 * 256 = 64.
    EXPECT_EQ(poison.Steps[1].Amount.Keys, (std::vector<TKeyWeight> { { 0, 64 } }));
    // The largest value of 32 unsigned bits, which would not fit a signed int on the way through
    // the parser.
    EXPECT_EQ(poison.Steps[1].Seed, 4294967295u);
    EXPECT_EQ(poison.Steps[1].Edge, (TRgb { 255, 128, 0 }));
    // The step names an edge colour but no weight for it, so this is the default.
    EXPECT_EQ(poison.Steps[1].EdgeWeight, 16);
    EXPECT_EQ(poison.Steps[2].Period, 5);
    // The step gives only period = 5, and On is worked out from it: 5 / 2 = 2 in whole numbers.
    EXPECT_EQ(poison.Steps[2].On, 2) << "half the period, rounded down";
}

// A file of nothing but a comment is valid: it gives an empty list, not an error.
TEST(SpellsFile, AnEmptyFileHasNoSpells) { EXPECT_TRUE(ParseSpells("# nothing yet\n", "spells.toml").empty()); }

// One broken file and the report it must give. Line and Column count from 1, and a value's column
// is that of its first character, the opening quote or bracket included. Says need only occur
// somewhere in the message, so the rest of the wording can change without breaking the case.
struct TMistakeCase {
    const char* Name;
    // A string and not a literal, since many cases join their text from the helpers below.
    std::string Text;
    int Line, Column;
    const char* Says;
};

// Holds no state: each case is parsed on its own and differs only in its parameter.
class SpellsFileMistake : public testing::TestWithParam<TMistakeCase> {};

// Parses one broken text and checks the start of the message for the place and the rest for the
// reason.
TEST_P(SpellsFileMistake, IsReportedAtItsLineAndColumn)
{
    const TMistakeCase c = GetParam();
    try {
        ParseSpells(c.Text, "my spells.toml");
        // Reached only when the parser accepts the text. An exception of another type is not
        // caught below, and gtest then fails the case by itself.
        ADD_FAILURE() << "no error";
    } catch (const ESpellsFileError& error) {
        const std::string what = error.what();
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix such as "my spells.toml:3:1: ". The file name has a space in it to show
        // that it is quoted as given.
        EXPECT_EQ(what.rfind("my spells.toml:" + std::to_string(c.Line) + ":" + std::to_string(c.Column) + ": ", 0), 0u)
            << what;
        EXPECT_NE(what.find(c.Says), std::string::npos) << what;
    }
}

// A spell with one step of Settings, on lines 1 to 4 and on.
std::string OneStep(const std::string& Settings)
{
    return "[[spell]]\nname = \"A\"\n[[spell.step]]\n" + Settings;
}

std::string Spells(int Count)
{
    std::string text;
    for (int i = 0; i < Count; ++i)
        text += "[[spell]]\nname = \"S" + std::to_string(i) + "\"\n[[spell.step]]\neffect = \"cycle\"\n";
    return text;
}

// Joins Count copies with nothing between them, so Text must bring its own separators. The depth
// cases count on its exact length: each "{ c.d = " is 8 characters and 2 levels, so after 128 of
// them 256 levels are open, and the 129th, at column 4 + 128 * 8 + 1 = 1029, is the first past the
// limit.
std::string Repeated(const std::string& Text, int Count)
{
    std::string text;
    for (int i = 0; i < Count; ++i)
        text += Text;
    return text;
}

// Name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. When a case's text is edited, its line and column must be counted again: in
// KeyFramesNotRising, column 22 is the second 0 tick inside its pair, while KeyFrameNotAPair
// points at column 21, the bracket of the pair itself. NameTwice has "s0" against "S0", so names
// that differ only in case count as the same.
INSTANTIATE_TEST_SUITE_P(Kinds, SpellsFileMistake,
    testing::Values(TMistakeCase { "NotToml", "[[spell]]\nname = \"A\nx = 1\n", 2, 10, ": error while parsing string" },
        TMistakeCase { "UnknownTopKey", "colour = \"#ffffff\"\n", 1, 1, "unknown key 'colour'" },
        TMistakeCase { "UnknownSpellKey", "[[spell]]\nname = \"A\"\nspeed = 2\n", 3, 1, "unknown key 'speed'" },
        TMistakeCase { "UnknownStepKey", OneStep("effect = \"cycle\"\namount = 1\n"), 5, 1, "unknown key 'amount' for cycle" },
        TMistakeCase { "UnknownEffect", OneStep("effect = \"glow\"\n"), 4, 10, "unknown effect 'glow'" },
        TMistakeCase { "MissingEffect", OneStep("from = 1\n"), 3, 1, "'effect' is missing" },
        TMistakeCase { "MissingAmount", OneStep("effect = \"tint\"\ncolour = \"#ff0000\"\n"), 3, 1, "'amount' is missing" },
        TMistakeCase { "MissingName", "[[spell]]\n[[spell.step]]\neffect = \"cycle\"\n", 1, 1, "'name' is missing" },
        TMistakeCase { "AmountOutOfRange", OneStep("effect = \"dissolve\"\namount = 1.5\n"), 5, 10, "from 0 to 1" },
        TMistakeCase { "AmountNegative", OneStep("effect = \"dissolve\"\namount = -1\n"), 5, 10, "from 0 to 1" },
        TMistakeCase { "ShortColour", OneStep("effect = \"outline\"\ncolour = \"#fff\"\n"), 5, 10, "\"#rrggbb\"" },
        TMistakeCase { "NamedColour", OneStep("effect = \"tint\"\namount = 1\ncolour = \"red\"\n"), 6, 10, "\"#rrggbb\"" },
        TMistakeCase { "KeyFramesNotRising", OneStep("effect = \"tint\"\ncolour = \"#000000\"\namount = [[0, 1.0], [0, 0.5]]\n"),
            6, 22, "key frames' ticks must rise" },
        TMistakeCase { "KeyFrameNotAPair", OneStep("effect = \"tint\"\ncolour = \"#000000\"\namount = [[0, 1.0], [2]]\n"), 6,
            21, "[tick, value]" },
        TMistakeCase { "NameTwice", Spells(1) + "[[spell]]\nname = \"s0\"\n", 6, 8, "\"s0\" is used twice" },
        TMistakeCase { "NameOfABuiltIn", "[[spell]]\nname = \"holy fire\"\n", 2, 8, "built-in" },
        TMistakeCase { "NoSteps", "[[spell]]\nname = \"A\"\n", 1, 1, "has no [[spell.step]]" },
        TMistakeCase { "TooManySpells", Spells(17), 65, 1, "at most 16 spells" },
        TMistakeCase { "RepeatWithoutTicks", "[[spell]]\nname = \"A\"\nrepeat = false\n", 3, 10, "'repeat' needs 'ticks'" },
        TMistakeCase { "NoTicks", "[[spell]]\nname = \"A\"\nticks = 0\n", 3, 9, "'ticks' must be a whole number from 1" },
        TMistakeCase { "ConnectFive", OneStep("effect = \"outline\"\ncolour = \"#000000\"\nconnect = 5\n"), 6, 11,
            "'connect' must be 4 or 8" },
        TMistakeCase { "PeriodOne", OneStep("effect = \"blink\"\nperiod = 1\n"), 5, 10, "'period'" },
        TMistakeCase { "UnknownBlend", OneStep("effect = \"tint\"\ncolour = \"#000000\"\namount = 1\nblend = \"screen\"\n"),
            7, 9, "'blend'" },
        TMistakeCase { "RampOfOne", OneStep("effect = \"ramp\"\ncolours = [\"#000000\"]\n"), 5, 11, "2 to 16 colours" },
        TMistakeCase { "UntilBeforeFrom", OneStep("effect = \"cycle\"\nfrom = 4\nuntil = 4\n"), 6, 9, "after 'from'" },
        TMistakeCase { "WrongChannel", OneStep("effect = \"stir\"\nchannel = \"alpha\"\n"), 5, 11, "'channel'" },
        TMistakeCase { "StepNotATable", "[[spell]]\nname = \"A\"\nstep = 3\n", 3, 8, "[[spell.step]]" },
        TMistakeCase { "UnknownKeyNamesTheKeys", OneStep("effect = \"tint\"\ncolour = \"#000000\"\namount = 1\nspeed = 2\n"),
            7, 1, "unknown key 'speed' for tint (it takes effect, from, until, every, colour, amount, blend)" },
        TMistakeCase { "BothSpellingsOfColour",
            OneStep("effect = \"outline\"\ncolour = \"#000000\"\ncolor = \"#ffffff\"\n"), 6, 1,
            "'color' is 'colour' again" },
        TMistakeCase { "BothSpellingsColorFirst",
            OneStep("effect = \"outline\"\ncolor = \"#000000\"\ncolour = \"#ffffff\"\n"), 6, 1,
            "'colour' is 'color' again" },
        TMistakeCase { "AliasKeepsItsChecks", OneStep("effect = \"ramp\"\ncolors = [\"#000000\"]\n"), 5, 10,
            "'colours' must be a list of 2 to 16 colours" },
        TMistakeCase { "NameOf41Characters", "[[spell]]\nname = \"" + std::string(41, 'x') + "\"\n", 2, 8,
            "'name' must have 1 to 40 characters" },
        TMistakeCase { "NameOf41Accents", "[[spell]]\nname = \"" + Repeated("\u00e9", 41) + "\"\n", 2, 8,
            "1 to 40 characters" },
        TMistakeCase { "BlankName", "[[spell]]\nname = \"  \\u3000 \"\n", 2, 8, "'name' must not be blank" },
        TMistakeCase { "NameWithANewline", "[[spell]]\nname = \"Hit\\nFlash\"\n", 2, 8, "no control characters" },
        TMistakeCase { "NameWithATab", "[[spell]]\nname = \"Hit\\tFlash\"\n", 2, 8, "no control characters" },
        TMistakeCase { "SwapPairNotTwoColours", OneStep("effect = \"swap\"\npairs = [[\"#000000\"]]\n"), 5, 10,
            "a pair is two colours" },
        TMistakeCase { "SwapFirstColourTwice",
            OneStep("effect = \"swap\"\npairs = [[\"#000000\", \"#ff0000\"], [\"#000000\", \"#00ff00\"]]\n"), 5, 35,
            "the colour #000000 is swapped twice" },
        TMistakeCase { "Swap65Pairs", OneStep("effect = \"swap\"\npairs = [" + Repeated("[\"#000000\", \"#ff0000\"], ", 65) + "]\n"), 5, 9,
            "1 to 64 pairs" },
        TMistakeCase { "OutlineWidth9", OneStep("effect = \"outline\"\ncolour = \"#000000\"\nwidth = 9\n"), 6, 9,
            "'width' must be a whole number from 1 to 8" },
        TMistakeCase { "OutlineInsideNotABoolean", OneStep("effect = \"outline\"\ncolour = \"#000000\"\ninside = 1\n"), 6, 10,
            "'inside' must be true or false" },
        TMistakeCase { "ShadowWithoutAnOffset", OneStep("effect = \"shadow\"\ncolour = \"#000000\"\ndx = 0\ndy = 0\n"), 7, 6,
            "'dx' and 'dy' must not both be 0" },
        TMistakeCase { "ShakeDistance0", OneStep("effect = \"shake\"\ndistance = 0\n"), 5, 12,
            "'distance' must be a whole number from 1 to 8" },
        TMistakeCase { "Hue361", OneStep("effect = \"hue\"\ndegrees = 361\n"), 5, 11,
            "'degrees' must be a whole number from -360 to 360" },
        TMistakeCase { "HueOneAndAHalf", OneStep("effect = \"hue\"\ndegrees = 1.5\n"), 5, 11,
            "'degrees' must be a whole number from -360 to 360, or key frames" },
        TMistakeCase { "HueKeyFrameOutOfRange", OneStep("effect = \"hue\"\ndegrees = [[0, 0], [4, 400]]\n"), 5, 24,
            "'degrees' must be a whole number from -360 to 360" },
        TMistakeCase { "NameWithAC1Control", "[[spell]]\nname = \"Hit\\u0085Flash\"\n", 2, 8, "no control characters" },
        // Nesting that toml++ would build and free by recursion, measured first.
        TMistakeCase { "DottedKeyOf40000Parts", "a" + Repeated(".a", 40000) + " = 1\n", 1, 1,
            "its tables and arrays nest 40000 levels deep; at most 256 are read" },
        TMistakeCase { "HeaderOf200Parts", "# a header\n\n[" + Repeated("a.", 199) + "a]\n", 3, 1,
            "its tables and arrays nest 400 levels deep; at most 256 are read" },
        TMistakeCase { "InlineTablesAndDottedKeys", "x = 1\nb = " + Repeated("{ c.d = ", 130) + "1" + Repeated(" }", 130) + "\n",
            2, 1029, "its tables and arrays nest 260 levels deep" },
        TMistakeCase { "ArraysOfInlineTables", "[[spell]]\nname = \"A\"\nx = " + Repeated("[{y = ", 200) + "1"
                + Repeated("}]", 200) + "\n", 3, 767, "nest 402 levels deep" }),
    [](const testing::TestParamInfo<TMistakeCase>& Info) { return Info.param.Name; });

// Names count as users count them: characters, not bytes.
TEST(SpellsFile, NamesOfFortyCharactersInAnyScriptAreTaken)
{
    // In UTF-8 these characters take two, three and four bytes, so the forty-character names are
    // 80, 120 and 160 bytes long, and fourteen of the three-byte one are already 42. A limit
    // counted in bytes would refuse them. The cases with 41 characters above hold the other side
    // of the limit.
    for (const std::string& name : { Repeated("\u00e9", 20), Repeated("\u00e9", 40), Repeated("\u706b", 14),
             Repeated("\u706b", 40), Repeated("\U0001F525", 40), std::string(40, 'x'), std::string("\u00c9clair") }) {
        const auto spells = ParseSpells("[[spell]]\nname = \"" + name + "\"\n[[spell.step]]\neffect = \"cycle\"\n", "s.toml");
        ASSERT_EQ(spells.size(), 1u) << name;
        // The name comes back byte for byte, with its accents and case untouched.
        EXPECT_EQ(spells[0].Name, name);
    }
}

// "color" for "colour", and effect and blend names in any case, as artists write them.
TEST(SpellsFile, ColourSpeltEitherWayAndNamesInAnyCase)
{
    // Each step departs from the usual spelling in its own way: the effect's case, the blend's
    // case, the channel's case, "color" or "colors".
    const auto spells = ParseSpells(R"(
[[spell]]
name = "A"
[[spell.step]]
effect = "Tint"
color = "#102030"
amount = 0.5
blend = "ADD"
[[spell.step]]
effect = "RAMP"
colors = ["#000000", "#ffffff"]
[[spell.step]]
effect = "outline"
color = "#ff0000"
[[spell.step]]
effect = "Stir"
channel = "Green"
)",
        "s.toml");
    ASSERT_EQ(spells.size(), 1u);
    const std::vector<TSpellStep>& steps = spells[0].Steps;
    // Guards the indexing below, as a missing step would otherwise be read past the end.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].Effect, TEffect::Tint);
    EXPECT_EQ(steps[0].Colour, (TRgb { 0x10, 0x20, 0x30 }));
    EXPECT_EQ(steps[0].Blend, TBlend::Add);
    EXPECT_EQ(steps[1].Effect, TEffect::Ramp);
    // "colors" fills the same field as "colours", and the list keeps its order.
    EXPECT_EQ(steps[1].Colours, (std::vector<TRgb> { { 0, 0, 0 }, { 255, 255, 255 } }));
    EXPECT_EQ(steps[2].Colour, (TRgb { 255, 0, 0 }));
    EXPECT_EQ(steps[3].Channel, 1);
}

// The nesting is measured as toml++ builds it: strings, comments, numbers
// and dates hold no levels, so a file of the sort artists write, with
// brackets and dots in its text, is read as it always was.
TEST(SpellsFile, BracketsAndDotsInTextAndValuesAreNoNesting)
{
    // Brackets are put wherever they mean nothing: in comments, in a quoted name and between the
    // rows of an array. The colour is a multi-line string whose backslash at the line's end drops
    // the newline and the spaces after it, which leaves "#ff0000".
    const std::string text = "# [[[[[[ a.b.c.d ]]]]]] {{{{\n"
                             "[[spell]] # [[[[\n"
                             "name = \"A.B.C [[[[{{{{\" # ]]\n"
                             "[[spell.step]]\n"
                             "effect = 'tint' # .\n"
                             "colour = \"\"\"#ff\\\n  0000\"\"\"\n"
                             "amount = [ [0, 0.5],\n  # [[[[[\n  [3, 1.0e0] ]\n";
    // Each of the added comment lines has 400 opening brackets, more than the 256 levels allowed,
    // so counting even one of them would refuse the file.
    const auto spells = ParseSpells(text + Repeated("# " + std::string(400, '[') + "\n", 3), "ok.toml");
    ASSERT_EQ(spells.size(), 1u);
    EXPECT_EQ(spells[0].Name, "A.B.C [[[[{{{{");
    EXPECT_EQ(spells[0].Steps[0].Colour, (TRgb { 255, 0, 0 }));
    // Just within the limit, the mistake found is the file's own, not its depth.
    try {
        // 256 parts joined by 255 dots nest 255 levels, so the text passes the measurement and
        // goes on to the check of its keys, which knows no 'a'.
        ParseSpells("a" + Repeated(".a", 255) + " = 1\n", "deep.toml");
        ADD_FAILURE() << "read";
    } catch (const ESpellsFileError& error) {
        EXPECT_NE(std::string(error.what()).find("unknown key 'a'"), std::string::npos) << error.what();
    }
}

// A message quotes at most 80 characters of what the file holds.
TEST(SpellsFile, MessagesQuoteAtMostEightyCharactersOfTheText)
{
    const std::string name(100000, 'x');
    // The long name takes three ways into a message: as a value, as an unknown key, and as a key
    // defined twice, which TOML itself forbids.
    for (const std::string& text : { OneStep("effect = \"" + name + "\"\n"), "[[spell]]\n" + name + " = 1\n",
             "[[spell]]\n" + name + " = 1\n" + name + " = 2\n" }) {
        try {
            ParseSpells(text, "long.toml");
            ADD_FAILURE() << "read";
        } catch (const ESpellsFileError& error) {
            const std::string what = error.what();
            // Bounds the whole message, not only the quotation, so the text cannot come back in
            // full in some other part of it.
            EXPECT_LT(what.size(), 400u) << what.substr(0, 400);
            // Exactly 80 characters and then an ellipsis, so the reader can see that the text was
            // cut. The next check finds no run of 81 anywhere.
            EXPECT_NE(what.find(std::string(80, 'x') + "\u2026"), std::string::npos) << what;
            EXPECT_EQ(what.find(std::string(81, 'x')), std::string::npos) << what;
        }
    }
}

// No file, however large or deep, is read without bound.
TEST(SpellsFile, LargeAndDeepFilesAreRefused)
{
    // One byte over the limit, and all of it a comment, so nothing but its size can be the reason
    // to refuse it. EXPECT_THROW looks only at the type: any ESpellsFileError passes.
    EXPECT_THROW(ParseSpells(std::string(MaxSpellsFileBytes + 1, '#'), "big.toml"), ESpellsFileError);
    // The brackets are never closed, so the depth has to be noticed while they open, without
    // waiting for a matching end.
    EXPECT_THROW(ParseSpells("a = " + std::string(100000, '['), "deep.toml"), ESpellsFileError);
    EXPECT_THROW(ParseSpells("a = " + std::string(200, '[') + std::string(200, ']'), "deep.toml"), ESpellsFileError);
    EXPECT_THROW(ParseSpells(std::string(100000, '{'), "deep.toml"), ESpellsFileError);
}

TEST(SpellsFile, TheDefaultFileStandsBesideTheSprite)
{
    // A sprite without a folder gives a bare file name, with no "./" before it.
    EXPECT_EQ(DefaultSpellsFileFor("player.bmp"), "spells.toml");
    EXPECT_EQ(DefaultSpellsFileFor("art/hero.png"), "art/spells.toml");
#ifdef _WIN32
    // The backslash separates folders only on Windows. Elsewhere it is an ordinary character of a
    // file name, so these two checks are compiled for Windows alone.
    EXPECT_EQ(DefaultSpellsFileFor("art\\hero.png"), "art\\spells.toml");
    // "D:hero.png" lies in the current folder of drive D, not in its root, so no separator may be
    // added after the colon.
    EXPECT_EQ(DefaultSpellsFileFor("D:hero.png"), "D:spells.toml");
#endif
}

} // namespace
