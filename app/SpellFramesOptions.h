#pragma once
// The command line of spell-frames: what to render and where to write it.
#include "FrameSink.h"
#include "Spellbook.h"

#include <optional>
#include <string>
#include <vector>

struct TSpellFramesOptions {
    std::string Sprite = "player.bmp";
    std::string Tile = "tile.bmp";
    std::string Spell; // as the spell table names it ("HolyFire", "Hit Flash")
    std::string SpellsFile; // --spells, or "spells.toml" beside the sprite when there is one
    std::vector<TSpellDefinition> FileSpells; // that file's spells
    TLooping Looping = TLooping::Forever; // once for a spell without repeat
    int Ticks = 12; // --ticks, or the spell's own ticks
    int Columns = 0; // of the sheet: at most 8, and no more than Ticks
    int Scale = 1; // every pixel of every output a Scale x Scale block
    std::string OutFile; // --out: a .png sheet, a .gif or a .webp
    std::string FramesFolder; // --frames
    std::string DataFile; // --data: the sheet's frames as JSON
    bool Fit = false; // --fit: the window's layout made for the art
    bool Help = false;
    bool Version = false;
};

constexpr int MaxTicks = 10000;
constexpr int MaxScale = 16;

// Parses the arguments after the program name. Returns the options, or puts
// a one-line reason in Error.
std::optional<TSpellFramesOptions> ParseSpellFramesOptions(const std::vector<std::string>& Arguments, std::string& Error);


// What --help and --version print.
std::string SpellFramesHelp();
std::string SpellFramesVersion();
