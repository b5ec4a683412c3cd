/*
 * Turns the arguments into a TSpellFramesOptions, or into a one-line reason for refusing them.
 * Parsing stops at the first mistake: plain values are read first, then the output's kind is told
 * from its name, then options that do not suit that kind are refused. The spell is resolved near
 * the end, because the margin and the ticks depend on it, and the columns depend on the ticks.
 * SettleTicks belongs to a later moment, when the character has been read and the length of its
 * loop is known; it may replace the ticks and then settles the columns again. The remaining
 * functions derive file names, companion texts and the sheet's layout from finished options.
 */
#include "SpellFramesOptions.h"

#include "CommandLine.h"
#include "DecodedImage.h"
#include "EffectTable.h"
#include "FileBytes.h"
#include "FrameSink.h"
#include "PrintableText.h"
#include "SpellShader.h"
#include "SpellsFile.h"
#include "SystemFiles.h"
#include "TCharacter.h"

#include <filesystem>

#include <algorithm>
#include <cctype>
#include <numeric>

namespace {

// The limits, defaults and frame times in this text are typed by hand, so a change to the
// behaviour or to a constant needs a matching edit here.
const char* const Description = R"(Renders the spell preview's animation without a window: the same ticks,
from a fresh start, with the same random sequence as the window program,
and writes what the window shows in the sprite frame's area at each tick
(the blurred frame drawn over the floor, white left out). It needs --spell
and one of --out and --frames.

Outputs, told by the extension of --out (in any case):
  NAME.png   one sprite sheet, the frames in tick order, left to right and
             top to bottom
  NAME.gif   an animated GIF looping forever, frames of 80 and 70 ms in
             turn (GIF counts hundredths); a frame of more than 256 colours
             is reduced to 256, and a line on standard error says so
  NAME.webp  an animated WebP looping forever, lossless, 75 ms a frame
  NAME.tres  Godot's SpriteFrames (4, or 3 with --godot 3), its sheet NAME.png
--frames DIR writes one PNG per tick instead.

Or the spell as a shader that draws its --alone frames exactly, tick for
tick, on any sprite in a game (a spell that stirs cannot be one):
  NAME.frag      GLSL ES 3.00: WebGL2, PixiJS 8 filters, three.js, OpenGL ES 3
  NAME.fs        GLSL ES 1.00: WebGL1, Phaser 3, raylib (texture0, fragTexCoord)
  NAME.fsh       GameMaker (GLSL ES), with its passthrough NAME.vsh beside it
  NAME.gdshader  Godot 4, canvas_item
  NAME.shader    Godot 3, canvas_item (GLES3 and GLES2)
  NAME.glsl      LOVE 11
  NAME.wgsl      WGSL, WebGPU: spell_pixel() and a plain page's fragment entry
  NAME.hlsl      HLSL: SpellPixel() and Shader Graph's SpellPixel_float, with Unity's
                 sprite shaders beside it (NAME.builtin.shader, NAME.urp2d.shader)
A pixel of a shader reads at most 4096 texels of the sprite (--texel-budget):
outlines, shadows and shakes one after another multiply what it reads.)";

const char* const Epilogue = R"(Examples:
  spell-frames --sprite player.bmp --tile tile.bmp --spell Stone --ticks 24 --out stone.png
  spell-frames --spell "holy fire" --ticks 40 --scale 4 --out holy-fire.gif

Errors (bad options, unknown spells, unreadable images, outputs that cannot
be written) print one line and exit with status 2, leaving no file behind.
)";

// These objects are also the keys by which the parser is asked for IsSet and Value. The ranges in
// their descriptions are plain text that repeats the header's constants, such as 10000 for
// MaxTicks and 16 for MaxScale, so both have to change together.
const TOption Spell("spell",
    "Shield, Holy Fire (or HolyFire), Stone, Strength, Healing, or a spell of the spells file, in any case.", "NAME");
const TOption SpellsOption("spells",
    "A spells file (TOML) whose spells --spell may name (default: spells.toml beside the sprite, if there is one).",
    "FILE");
const TOption Ticks("ticks", "How many ticks to render, 1 to 10000 (default: the spell's own, or 12).", "N");
const TOption SpriteOption("sprite",
    "The sprite: a BMP or PNG, an animated GIF, an .aseprite file, or a sheet with its JSON beside it or cut by "
    "--frame-size; white or transparent is background (default player.bmp).",
    "FILE");
const TOption TileOption("tile", "The floor tile, a BMP or PNG (default tile.bmp).", "FILE");
const TOption Out("out",
    "Write a sheet (.png), an animation (.gif, .webp), Godot's SpriteFrames with its sheet (.tres) or a shader (.frag, "
    ".fs, .fsh, .gdshader, .shader, .glsl, .wgsl, .hlsl).",
    "FILE");
// 16777216 is MaxTexelBudget, 1 << 24, written out.
const TOption TexelBudget("texel-budget",
    "A shader's pixel reads at most N texels of the sprite, 1 to 16777216 (default 4096); a spell that would read more "
    "is refused.",
    "N");
const TOption Columns("columns", "Frames per row of the sheet (default: up to 8; at most --ticks).", "N");
const TOption Frames("frames", "Write one PNG per tick instead: DIR/frame-0001.png, ...", "DIR");
const TOption Data("data",
    "Beside a .png sheet, write its frames' places as JSON, as game engines read sheets of pixel editors.", "FILE");
const TOption Fit("fit",
    "Lay the window out for the art, as Project1 --fit does: the floor's tiles side by side at their own size, each "
    "frame composed on the floor under it.");
const TOption Scale("scale", "Enlarge every output N times, each pixel an N x N block, 1 to 16 (default 1).",
    "N");
const TOption FrameSize("frame-size",
    "The sprite is a sheet of frames of W x H pixels, read left to right and top to bottom.", "WxH");
const TOption FrameMs("frame-ms", "Each frame of a --frame-size sheet shows N ms, 1 to 60000 (default 100).", "N");
const TOption Tag("tag", "Play the character's frames of tag NAME (in any case), in its direction (default: every "
                         "frame forward).", "NAME");
const TOption Alone("alone",
    "Write the character's frames alone, the spell applied, at their own size: no floor, tile or blur, the "
    "background transparent.");
const TOption DataFormat("data-format",
    "The --data JSON's frames as an array (default) or as a hash keyed by name.", "array|hash");
const TOption MarginOption("margin",
    "N pixels of background around every frame's art, 0 to 64, so that outlines, shadows and shakes reach past its edge; "
    "auto: as far as the spell draws past the art.",
    "N|auto");
const TOption PaddingOption("padding", "N see-through pixels between a .png sheet's frames and around it, 0 to 64.", "N");
const TOption ExtrudeOption("extrude",
    "Each frame of a .png sheet repeats its edge pixels N times around it, 0 to 64, for engines that filter.", "N");
const TOption GodotOption("godot", "A .tres SpriteFrames for Godot 4 (default: per-frame durations) or 3 (one fps an animation).",
    "4|3");

// Registers the options in its constructor, so that parsing, --help and --version, which each
// build an object of their own, work from the same set.
class TSpellFramesCommandLine : public TCommandLine {
public:
    TSpellFramesCommandLine()
        : TCommandLine("spell-frames", Description, 0, Epilogue)
    {
        // Defining an option above is not enough: it has to be listed here too before the parser
        // is told of it.
        AddOptions({ Spell, SpellsOption, Ticks, SpriteOption, TileOption, Out, Columns, Frames, Data, Scale, Fit,
            FrameSize, FrameMs, Tag, Alone, DataFormat, TexelBudget, MarginOption, PaddingOption, ExtrudeOption, GodotOption });
    }
};


// The file's spells, and the spell the user typed among them and the five:
// its name, its own ticks where --ticks is not given, and its looping.
bool ResolveSpell(TSpellFramesOptions& Options, const std::string& Typed, bool TicksGiven, std::string& Error)
{
    // The default file is looked for beside the sprite, so Options.Sprite must already hold the
    // --sprite value when this runs.
    const std::string file = Options.SpellsFile.empty() ? DefaultSpellsFileFor(Options.Sprite) : Options.SpellsFile;
    try {
        // With an error_code, exists() reports a failed lookup as false instead of throwing, so a
        // default file that cannot be looked up counts as absent.
        std::error_code unknown;
        // A file named with --spells is read without asking whether it exists. The default file is
        // optional, and without it FileSpells stays empty.
        if (!Options.SpellsFile.empty() || std::filesystem::exists(FilePath(file), unknown))
            Options.FileSpells = ReadSpellsFile(file);
    } catch (const std::exception& Failure) {
        // Whatever goes wrong in reading the file becomes the reason for refusing the command
        // line.
        Error = ToolMessage(Failure.what());
        return false;
    }
    // Built only after FileSpells is filled, so that the file's own spells can be found as well.
    const TSpellbook spellbook(Options.FileSpells);
    const TSpellDefinition* spell = spellbook.FindTyped(Typed);
    if (!spell) {
        Error = "unknown spell \"" + QuotedText(Typed) + "\"; the spells are";
        // Comparing addresses tells the first spell from the rest, which gives a list such as "
        // Shield, Stone" with no comma in front.
        for (const TSpellDefinition& known : spellbook.Spells())
            Error += (&known == &spellbook.Spells().front() ? " " : ", ") + PrintableText(known.Caption);
        return false;
    }
    // The table's name is kept rather than the typed text, because later lookups pass
    // Options.Spell to Find, not to FindTyped.
    Options.Spell = spell->Name;
    Options.TicksGiven = TicksGiven;
    // Ticks given by the user win over the spell's own, and a spell without ticks leaves the
    // default of 12.
    if (!TicksGiven && spell->Ticks)
        Options.Ticks = *spell->Ticks;
    // The condition reads as (no ticks of its own, or repeating). A spell of 6 ticks without
    // repeat plays once; one with no tick count loops forever.
    Options.Looping = !spell->Ticks || spell->Repeat ? TLooping::Forever : TLooping::Once;
    return true;
}

bool IsSpriteFramesFile(const std::string& File)
{
    // The case is folded before comparing, so "Hero.TRES" counts as well.
    std::string extension = ShownName(FilePath(File).extension());
    // The parameter is an unsigned char because tolower is undefined for negative values other
    // than EOF, which a plain char can hold for bytes outside ASCII.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".tres";
}

// --margin auto: as far as the spell draws past the art, at most MaxMargin.
void SettleMargin(TSpellFramesOptions& Options, bool Auto)
{
    if (!Auto)
        return;
    // Find's result is dereferenced unchecked below, so this may run only after ResolveSpell has
    // succeeded and stored a name from the same book.
    const TSpellbook spellbook(Options.FileSpells);
    // A reach of 5 pixels gives a margin of 5; a reach of 70 is cut to 64.
    Options.Margin = std::min(SpellReach(*spellbook.Find(Options.Spell)), MaxMargin);
}

bool ParseFrameSize(const std::string& Text, TSpellFramesOptions& Options)
{
    const auto size = SizeIn(Text, MaxImageSide);
    // "32x48" sets FrameWidth to 32 and FrameHeight to 48. When the text does not parse, both keep
    // their 0, which stands for no grid.
    if (size)
        std::tie(Options.FrameWidth, Options.FrameHeight) = *size;
    return size.has_value();
}

// More columns than frames would only add white.
void SettleColumns(TSpellFramesOptions& Options)
{
    // With nothing asked, 12 ticks give 8 columns and 5 ticks give 5; asking for 20 with 12 ticks
    // gives 12. ColumnsAsked is left as it was, so this can run again after Ticks changes.
    Options.Columns = std::min(Options.ColumnsAsked == 0 ? 8 : Options.ColumnsAsked, Options.Ticks);
}

} // namespace

std::string SpellFramesHelp() { return TSpellFramesCommandLine().HelpText(); }

std::string SpellFramesVersion() { return TSpellFramesCommandLine().VersionText(); }

TSheetLayout SheetLayoutOf(const TSpellFramesOptions& Options, int FrameWidth, int FrameHeight)
{
    // Only the frame's sides are scaled: a frame 32 wide at scale 4 takes 128 pixels, while a
    // padding of 2 stays 2. Count and Columns are copied from Options, so SettleTicks has to come
    // first where it applies.
    return { .Columns = Options.Columns, .Count = Options.Ticks, .FrameWidth = FrameWidth * Options.Scale,
        .FrameHeight = FrameHeight * Options.Scale, .Padding = Options.Padding, .Extrude = Options.Extrude };
}

std::vector<TShaderCompanion> ShaderCompanions(const TSpellFramesOptions& Options, const TSpellDefinition* Spell)
{
    // The names do not depend on Spell, so a caller who only needs to know which files will be
    // written can pass null and get empty texts.
    if (Options.Shader == TShaderLanguage::GameMaker)
        return { { VertexShaderFileFor(Options.OutFile), Spell ? GameMakerVertexShader() : "" } };
    // An empty Shader also compares unequal to Hlsl, so outputs that are not shaders have no
    // companions either.
    if (Options.Shader != TShaderLanguage::Hlsl)
        return {};
    // Relies on OutFile ending in the five characters of ".hlsl", in whatever case: "fire.hlsl"
    // gives "fire.builtin.shader" and "fire.urp2d.shader".
    const std::string base = Options.OutFile.substr(0, Options.OutFile.size() - 5); // less ".hlsl"
    // The bare file name, without its folder, because the companions are written into the same
    // folder as the .hlsl they include.
    const std::string include = ShownName(FilePath(Options.OutFile).filename());
    const auto text = [&](TUnityPipeline Pipeline) { return Spell ? UnitySpriteShader(*Spell, Pipeline, include) : ""; };
    return { { base + ".builtin.shader", text(TUnityPipeline::BuiltIn) }, { base + ".urp2d.shader", text(TUnityPipeline::Urp2D) } };
}

std::string VertexShaderFileFor(const std::string& FragmentFile)
{
    // The extension's "f", as written: "fsh" gives "vsh", "FSH" "VSH".
    std::string file = FragmentFile;
    // Only the letter after the last dot changes, so "my.fx.fsh" becomes "my.fx.vsh". A name with
    // no dot, or with nothing after it, comes back unchanged.
    const std::size_t dot = file.rfind('.');
    if (dot != std::string::npos && dot + 1 < file.size())
        file[dot + 1] = file[dot + 1] == 'F' ? 'V' : 'v';
    return file;
}

std::optional<TSpellFramesOptions> ParseSpellFramesOptions(const std::vector<std::string>& Arguments, std::string& Error)
{
    TSpellFramesCommandLine commandLine;
    // Arguments starts after the program name, so a name is put back in front before the list goes
    // to Parse.
    std::vector<std::string> arguments { "spell-frames" };
    arguments.insert(arguments.end(), Arguments.begin(), Arguments.end());
    if (!commandLine.Parse(arguments, Error))
        return std::nullopt;

    TSpellFramesOptions options;
    options.Help = commandLine.HelpAsked();
    options.Version = commandLine.VersionAsked();
    // Returned before the checks below, so that --help works without --spell or an output. The
    // other fields still hold their defaults.
    if (options.Help || options.Version)
        return options;

    const TCommandLine& parser = commandLine;
    auto value = [&](const TOption& Option) { return parser.Value(Option); };
    // Ties an option to the field it fills and to its upper limit. Into is a reference into
    // options, so the loop below writes the parsed number straight into place.
    struct TNumber {
        const TOption& Option;
        int& Into;
        int Max;
    };
    for (const TNumber& number :
        { TNumber { Ticks, options.Ticks, MaxTicks }, TNumber { Columns, options.ColumnsAsked, MaxTicks },
            TNumber { Scale, options.Scale, MaxScale }, TNumber { FrameMs, options.FrameMs, MaxFrameMs } }) {
        // An option that was not given keeps the default from the struct.
        if (!parser.IsSet(number.Option))
            continue;
        const auto parsed = NumberIn(value(number.Option), 1, number.Max);
        if (!parsed) {
            Error = "--" + number.Option.LongName() + " takes a whole number from 1 to "
                + std::to_string(number.Max);
            return std::nullopt;
        }
        number.Into = *parsed;
    }
    if (!parser.IsSet(Spell)) {
        Error = "--spell is missing (see --help)";
        return std::nullopt;
    }
    if (parser.IsSet(SpriteOption))
        options.Sprite = value(SpriteOption);
    if (parser.IsSet(TileOption))
        options.Tile = value(TileOption);
    // The two sides are equal when both options are given and when neither is, so this one test
    // refuses both cases.
    if (parser.IsSet(Out) == parser.IsSet(Frames)) {
        Error = "give one of --out FILE and --frames DIR";
        return std::nullopt;
    }
    // These are read without asking IsSet first; later code takes an empty string to mean that the
    // option was not given.
    options.OutFile = value(Out);
    options.FramesFolder = value(Frames);
    options.SpellsFile = value(SpellsOption);
    options.DataFile = value(Data);
    options.Fit = parser.IsSet(Fit);
    options.Shader = ShaderLanguageOf(FilePath(options.OutFile));
    // Godot's SpriteFrames, and its sheet beside it by the same name.
    if (IsSpriteFramesFile(options.OutFile)) {
        // The .tres name moves to SpriteFramesFile and OutFile becomes its sheet, so "hero.tres"
        // gives "hero.png". From here on a .tres passes each check for a .png sheet, which is why
        // --columns, --data and --padding work with it.
        options.SpriteFramesFile = options.OutFile;
        options.OutFile = options.OutFile.substr(0, options.OutFile.size() - 5) + ".png";
    }
    if (parser.IsSet(GodotOption)) {
        const std::string version = value(GodotOption);
        // A missing .tres is reported ahead of a bad version: --godot 5 with a .gif is told that
        // the option is for a .tres only.
        if ((version != "3" && version != "4") || options.SpriteFramesFile.empty()) {
            Error = options.SpriteFramesFile.empty() ? "--godot is for a .tres only" : "--godot takes 4 or 3";
            return std::nullopt;
        }
        options.GodotVersion = version == "3" ? 3 : 4;
    }
    // Tested only with --out, since --frames has no file name whose extension could be judged. A
    // .tres has already become a .png at this point.
    if (parser.IsSet(Out) && !OutputFormatOf(FilePath(options.OutFile)) && !options.Shader) {
        Error = "--out " + PrintableText(options.OutFile)
            + ": the name must end in .png (a sheet), .gif or .webp (an animation), or .frag, .fs, .fsh, .gdshader, "
              ".shader, .glsl, .wgsl or .hlsl (a shader), or .tres (Godot's SpriteFrames, with its .png sheet)";
        return std::nullopt;
    }
    if (options.Shader == TShaderLanguage::Hlsl) {
        // Unity's shaders beside it name it in an #include.
        const std::string name = ShownName(FilePath(options.OutFile).filename());
        // The cast to unsigned char matters: where char is signed, the bytes of a non-ASCII letter
        // are negative and would otherwise count as control characters.
        if (std::any_of(name.begin(), name.end(), [](char c) { return c == '"' || c == '\\' || (unsigned char)c < 0x20; })) {
            Error = "--out " + PrintableText(options.OutFile)
                + ": Unity's shaders include the .hlsl by its name, which must hold no quote, backslash or control character";
            return std::nullopt;
        }
    }
    if (parser.IsSet(TexelBudget)) {
        const auto budget = NumberIn(value(TexelBudget), 1, MaxTexelBudget);
        // One branch covers both mistakes, and a bad number is named first even when the output is
        // not a shader.
        if (!budget || !options.Shader) {
            Error = !budget ? "--texel-budget takes a whole number from 1 to " + std::to_string(MaxTexelBudget)
                            : std::string("--texel-budget is for a shader only");
            return std::nullopt;
        }
        options.MostTexelReads = std::uint64_t(*budget);
    }
    // Options that shape frames or sheets are refused rather than silently ignored. A new option
    // of that kind belongs in this list. --alone is not in it and is accepted with a shader.
    if (options.Shader) {
        // A shader is the spell alone, for any sprite at any tick.
        for (const TOption* frameOption : { &Ticks, &TileOption, &Columns, &Data, &Scale, &Fit, &FrameSize, &FrameMs, &Tag,
                 &DataFormat, &MarginOption, &PaddingOption, &ExtrudeOption })
            if (parser.IsSet(*frameOption)) {
                Error = "--" + frameOption->LongName() + " does not apply to a shader, which draws every tick of any sprite";
                return std::nullopt;
            }
    }
    // The --frames test comes first because OutFile is empty then and has no format to compare.
    if (parser.IsSet(Columns) && (parser.IsSet(Frames) || OutputFormatOf(FilePath(options.OutFile)) != TOutputFormat::PngSheet)) {
        Error = "--columns is for a .png sheet only";
        return std::nullopt;
    }
    if (parser.IsSet(Data) && (parser.IsSet(Frames) || OutputFormatOf(FilePath(options.OutFile)) != TOutputFormat::PngSheet)) {
        Error = "--data is for a .png sheet only";
        return std::nullopt;
    }
    // Only noted here: the spell is not resolved yet, and the automatic margin is measured from it
    // by SettleMargin near the end.
    bool marginAuto = false;
    if (parser.IsSet(MarginOption)) {
        const auto margin = NumberIn(value(MarginOption), 0, MaxMargin);
        marginAuto = value(MarginOption) == "auto";
        if (!margin && !marginAuto) {
            Error = "--margin takes a whole number from 0 to " + std::to_string(MaxMargin) + ", or auto";
            return std::nullopt;
        }
        // "auto" is not a number, so it leaves 0 here until SettleMargin fills in the real value.
        options.Margin = margin.value_or(0);
    }
    // Each entry holds a pointer to its field, so the assignment at the end of the loop changes
    // options itself and not a copy. Unlike the numbers above, these accept 0.
    for (const auto& [option, into, most] : { std::tuple { &PaddingOption, &options.Padding, MaxPadding },
             std::tuple { &ExtrudeOption, &options.Extrude, MaxExtrude } }) {
        if (!parser.IsSet(*option))
            continue;
        const auto number = NumberIn(value(*option), 0, most);
        const bool sheet = !parser.IsSet(Frames) && OutputFormatOf(FilePath(options.OutFile)) == TOutputFormat::PngSheet;
        if (!number || !sheet) {
            Error = !number ? "--" + option->LongName() + " takes a whole number from 0 to " + std::to_string(most)
                            : "--" + option->LongName() + " is for a .png sheet or a .tres only";
            return std::nullopt;
        }
        *into = *number;
    }
    if (parser.IsSet(FrameSize) && !ParseFrameSize(value(FrameSize), options)) {
        Error = "--frame-size takes a width and a height from 1 to " + std::to_string(MaxImageSide) + ", as 32x48";
        return std::nullopt;
    }
    if (parser.IsSet(FrameMs) && !parser.IsSet(FrameSize)) {
        Error = "--frame-ms is for a --frame-size sheet only";
        return std::nullopt;
    }
    options.Tag = value(Tag);
    options.Alone = parser.IsSet(Alone);
    if (parser.IsSet(Alone) && parser.IsSet(Fit)) {
        Error = "--alone and --fit do not go together: --alone has no window to lay out";
        return std::nullopt;
    }
    // The value is checked before the need for --data, so a misspelt format is reported even when
    // --data is missing as well.
    if (parser.IsSet(DataFormat)) {
        const std::string format = value(DataFormat);
        if (format != "array" && format != "hash") {
            Error = "--data-format takes array or hash";
            return std::nullopt;
        }
        if (!parser.IsSet(Data)) {
            Error = "--data-format is for --data only";
            return std::nullopt;
        }
        options.HashData = format == "hash";
    }
    // Needs Sprite and SpellsFile, which were set above, and fills in Spell, Looping and perhaps
    // Ticks for the two steps that follow.
    if (!ResolveSpell(options, value(Spell), parser.IsSet(Ticks), Error))
        return std::nullopt;
    SettleMargin(options, marginAuto);
    // Comes after ResolveSpell because the columns are capped by Ticks, which the spell may just
    // have changed.
    SettleColumns(options);
    return options;
}

bool SettleTicks(TSpellFramesOptions& Options, std::int64_t LoopMs, std::string& Error)
{
    // Ticks the user asked for stand as they are, and a still sprite has no loop to fit. Ticks and
    // Columns keep what parsing gave them.
    if (Options.TicksGiven || LoopMs <= 0)
        return true;
    // The loop is back at its start after the fewest ticks of 75 ms that
    // are a whole number of loops.
    const std::int64_t loopTicks = LoopMs / std::gcd(std::int64_t(TickMs), LoopMs);
    const TSpellbook spellbook(Options.FileSpells);
    const TSpellDefinition* spell = spellbook.Find(Options.Spell);
    std::int64_t ticks = loopTicks;
    // With a loop of 16 ticks, a repeating spell of 12 needs lcm(16, 12) = 48. One that plays once
    // in 20 ticks is rounded up to whole loops: (20 + 15) / 16 * 16 = 32. A spell without ticks of
    // its own takes the loop's 16.
    if (spell && spell->Ticks && spell->Repeat)
        ticks = std::lcm(loopTicks, std::int64_t(*spell->Ticks));
    else if (spell && spell->Ticks)
        ticks = (*spell->Ticks + loopTicks - 1) / loopTicks * loopTicks;
    // Compared while still 64 bits wide, because the common multiple can be far larger than an int
    // holds.
    if (ticks > MaxTicks) {
        Error = "the character's loop and the spell are back at their start together only after " + std::to_string(ticks)
            + " ticks; give --ticks (at most " + std::to_string(MaxTicks) + ")";
        return false;
    }
    Options.Ticks = int(ticks);
    // The columns were capped by the earlier tick count: 5 ticks gave 5 columns, but 16 ticks
    // allow the default 8.
    SettleColumns(Options);
    return true;
}
