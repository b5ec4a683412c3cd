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
    int Columns = 0; // 0: as many as fit in eight, or all ticks when fewer
    std::string SheetFile; // --out
    std::string FramesFolder; // --frames
    bool Help = false;
    bool Version = false;
};

constexpr int MaxTicks = 10000;

// Parses the arguments after the program name. Returns the options, or puts
// a one-line reason in Error.
std::optional<TSpellFramesOptions> ParseSpellFramesOptions(const std::vector<std::string>& Arguments, std::string& Error);

// The spell's name in the program's table for a name the user typed: the
// label captions ("Holy Fire") and the table's names ("HolyFire") both work.
std::optional<std::string> SpellNameFor(const std::string& Typed);

// What --help and --version print.
std::string SpellFramesHelp();
std::string SpellFramesVersion();
