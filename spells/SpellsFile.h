#pragma once
// A spells file: TOML, one [[spell]] table a spell, with its [[spell.step]]
// tables in order. Read in three steps: the text parsed by toml++ (which
// keeps every value's line and column), the document checked into plain
// spell definitions (no toml++ type past this point), and the definitions
// run by SpellRun. The window, spell-frames, the tests and the fuzzer all
// go through ReadSpellsFile or ParseSpells.
//
//   [[spell]]
//   name = "Hit Flash"        # unique, in any case, also against the five
//   ticks = 4                 # optional: one run's length
//   repeat = true             # optional, with ticks (default true)
//   [[spell.step]]
//   effect = "tint"
//   colour = "#ffffff"
//   amount = [[0, 1.0], [3, 0.0]]   # key frames [tick, value], or a number
//
// Every mistake throws ESpellsFileError, whose what() is
// "FILE:LINE:COLUMN: what is wrong", at the offending value.
#include "Spellbook.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class ESpellsFileError : public std::runtime_error {
public:
    ESpellsFileError(const std::string& File, int Line, int Column, const std::string& What);
    int Line() const { return line_; }
    int Column() const { return column_; }

private:
    int line_, column_;
};

// Limits that keep any file, however large or deep, cheap to read.
constexpr std::size_t MaxSpellsFileBytes = 256 * 1024;
constexpr int MaxFileSpells = 16;
constexpr int MaxSpellSteps = 32;
constexpr int MaxSpellTicks = 10000;
// A spell's name, in characters (code points), as users count them.
constexpr int MaxSpellNameCharacters = 40;

// The spells of Text, a spells file's contents; File names it in errors.
std::vector<TSpellDefinition> ParseSpells(std::string_view Text, const std::string& File);

// Reads and parses the file. A file that cannot be read throws
// ECannotOpenFile ("Cannot open file NAME"), as an image does.
std::vector<TSpellDefinition> ReadSpellsFile(const std::string& File);

// The spells file used when none is named: "spells.toml" beside the sprite.
std::string DefaultSpellsFileFor(const std::string& SpriteFile);
