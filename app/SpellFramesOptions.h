#pragma once
// The command line of spell-frames: what to render and where to write it.
#include <optional>
#include <string>
#include <vector>

struct TSpellFramesOptions {
    std::string Sprite = "player.bmp";
    std::string Tile = "tile.bmp";
    std::string Spell; // as the program's spell table names it ("HolyFire")
    int Ticks = 12;
    int Columns = 0; // of the sheet: at most 8, and no more than Ticks
    int Scale = 1; // every pixel of every output a Scale x Scale block
    std::string OutFile; // --out: a .png sheet, a .gif or a .webp
    std::string FramesFolder; // --frames
    bool Help = false;
    bool Version = false;
};

constexpr int MaxTicks = 10000;
constexpr int MaxScale = 16;

// Parses the arguments after the program name. Returns the options, or puts
// a one-line reason in Error.
std::optional<TSpellFramesOptions> ParseSpellFramesOptions(const std::vector<std::string>& Arguments, std::string& Error);

// The spell's name in the program's table for a name the user typed: its
// caption ("Holy Fire") or its name ("HolyFire"), in any case.
std::optional<std::string> SpellNameFor(const std::string& Typed);

// What --help and --version print.
std::string SpellFramesHelp();
std::string SpellFramesVersion();
