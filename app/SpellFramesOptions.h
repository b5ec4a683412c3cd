#pragma once
// The command line of spell-frames: what to render and where to write it.
#include "FrameSink.h"
#include "SpellShader.h"
#include "Spellbook.h"

#include <cstdint>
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
    std::string OutFile; // --out: a .png sheet, a .gif or a .webp, or a shader
    std::optional<TShaderLanguage> Shader; // --out names a shader
    std::uint64_t MostTexelReads = DefaultMostTexelReads; // --texel-budget
    std::string FramesFolder; // --frames
    std::string DataFile; // --data: the sheet's frames as JSON
    bool Fit = false; // --fit: the window's layout made for the art
    // An animated character: a sheet's grid (--frame-size) and its frames'
    // time (--frame-ms), the tag to play (--tag, in any case).
    int FrameWidth = 0, FrameHeight = 0;
    int FrameMs = 100;
    std::string Tag;
    bool Alone = false; // --alone: the character's frames alone, background transparent
    bool HashData = false; // --data-format hash: frames keyed by name
    bool TicksGiven = false;
    int ColumnsAsked = 0; // --columns, 0 for the default
    int Margin = 0; // --margin: background around every frame's art, before --scale
    int Padding = 0, Extrude = 0; // --padding and --extrude of a .png sheet, after --scale
    std::string SpriteFramesFile; // --out NAME.tres: Godot's SpriteFrames, its sheet NAME.png the OutFile
    int GodotVersion = 4; // --godot: the SpriteFrames' form
    bool Help = false;
    bool Version = false;
};

constexpr int MaxTicks = 10000;
constexpr int MaxFrameMs = 60000;
constexpr int MaxScale = 16;
constexpr int MaxTexelBudget = 1 << 24;
constexpr int MaxMargin = 64, MaxPadding = 64, MaxExtrude = 64;

// Where the sheet's frames stand: Options' columns and ticks, frames of
// FrameWidth x FrameHeight before --scale, padding and extrusion.
TSheetLayout SheetLayoutOf(const TSpellFramesOptions& Options, int FrameWidth, int FrameHeight);

// The vertex shader written beside a GameMaker shader NAME.fsh: NAME.vsh,
// its letters in the same case.
std::string VertexShaderFileFor(const std::string& FragmentFile);

// The files a shader takes beside it, by their names and what they hold:
// GameMaker's vertex shader beside a .fsh, Unity's sprite shaders
// (NAME.builtin.shader, NAME.urp2d.shader) beside a .hlsl; none for the
// other languages. Text is left empty where Spell is null.
struct TShaderCompanion {
    std::string File;
    std::string Text;
};
std::vector<TShaderCompanion> ShaderCompanions(const TSpellFramesOptions& Options, const TSpellDefinition* Spell);

// Parses the arguments after the program name. Returns the options, or puts
// a one-line reason in Error.
std::optional<TSpellFramesOptions> ParseSpellFramesOptions(const std::vector<std::string>& Arguments, std::string& Error);


// Sets Ticks where --ticks was not given, for a character whose loop of
// frames takes LoopMs (0 for a still sprite): the fewest ticks after which
// the loop and a repeating spell are back at their start together, or, for
// a spell that plays once, that loop's ticks until it has played. Then the
// sheet's columns. Returns false, with the reason in Error, past MaxTicks.
bool SettleTicks(TSpellFramesOptions& Options, std::int64_t LoopMs, std::string& Error);

// What --help and --version print.
std::string SpellFramesHelp();
std::string SpellFramesVersion();
