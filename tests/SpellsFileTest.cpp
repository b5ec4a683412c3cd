// Spells files: what a file says, read into definitions, and each kind of
// mistake reported at the line and column of the offending value.
#include "SpellsFile.h"

#include <gtest/gtest.h>


namespace {

TEST(SpellsFile, ReadsTheSpellsInTheirOrderWithEveryStep)
{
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
    ASSERT_EQ(spells.size(), 2u);
    const TSpellDefinition& flash = spells[0];
    EXPECT_EQ(flash.Name, "Hit Flash");
    EXPECT_EQ(flash.Caption, "Hit Flash");
    EXPECT_EQ(flash.Ticks, 4);
    EXPECT_TRUE(flash.Repeat);
    ASSERT_EQ(flash.Steps.size(), 1u);
    EXPECT_EQ(flash.Steps[0].Effect, TEffect::Tint);
    EXPECT_EQ(flash.Steps[0].Colour, (TRgb { 255, 255, 255 }));
    EXPECT_EQ(flash.Steps[0].Blend, TBlend::Mix);
    EXPECT_EQ(flash.Steps[0].Amount.Keys, (std::vector<TKeyWeight> { { 0, 256 }, { 3, 0 } }));

    const TSpellDefinition& poison = spells[1];
    EXPECT_FALSE(poison.Ticks);
    ASSERT_EQ(poison.Steps.size(), 3u);
    EXPECT_EQ(poison.Steps[0].Channel, 1);
    EXPECT_EQ(poison.Steps[0].From, 2);
    EXPECT_EQ(poison.Steps[0].Until, 9);
    EXPECT_EQ(poison.Steps[0].Every, 3);
    EXPECT_EQ(poison.Steps[1].Amount.Keys, (std::vector<TKeyWeight> { { 0, 64 } }));
    EXPECT_EQ(poison.Steps[1].Seed, 4294967295u);
    EXPECT_EQ(poison.Steps[1].Edge, (TRgb { 255, 128, 0 }));
    EXPECT_EQ(poison.Steps[1].EdgeWeight, 16);
    EXPECT_EQ(poison.Steps[2].Period, 5);
    EXPECT_EQ(poison.Steps[2].On, 2) << "half the period, rounded down";
}

TEST(SpellsFile, AnEmptyFileHasNoSpells) { EXPECT_TRUE(ParseSpells("# nothing yet\n", "spells.toml").empty()); }

struct TMistakeCase {
    const char* Name;
    std::string Text;
    int Line, Column;
    const char* Says;
};

class SpellsFileMistake : public testing::TestWithParam<TMistakeCase> {};

TEST_P(SpellsFileMistake, IsReportedAtItsLineAndColumn)
{
    const TMistakeCase c = GetParam();
    try {
        ParseSpells(c.Text, "my spells.toml");
        ADD_FAILURE() << "no error";
    } catch (const ESpellsFileError& error) {
        const std::string what = error.what();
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
        TMistakeCase { "StepNotATable", "[[spell]]\nname = \"A\"\nstep = 3\n", 3, 8, "[[spell.step]]" }),
    [](const testing::TestParamInfo<TMistakeCase>& Info) { return Info.param.Name; });

// No file, however large or deep, is read without bound.
TEST(SpellsFile, LargeAndDeepFilesAreRefused)
{
    EXPECT_THROW(ParseSpells(std::string(MaxSpellsFileBytes + 1, '#'), "big.toml"), ESpellsFileError);
    EXPECT_THROW(ParseSpells("a = " + std::string(100000, '['), "deep.toml"), ESpellsFileError);
    EXPECT_THROW(ParseSpells("a = " + std::string(200, '[') + std::string(200, ']'), "deep.toml"), ESpellsFileError);
    EXPECT_THROW(ParseSpells(std::string(100000, '{'), "deep.toml"), ESpellsFileError);
}

TEST(SpellsFile, TheDefaultFileStandsBesideTheSprite)
{
    EXPECT_EQ(DefaultSpellsFileFor("player.bmp"), "spells.toml");
    EXPECT_EQ(DefaultSpellsFileFor("art/hero.png"), "art/spells.toml");
}

} // namespace
