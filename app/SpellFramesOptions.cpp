#include "SpellFramesOptions.h"

#include "CommandLine.h"

#include <charconv>

namespace {

const char* const Description = R"(Renders the spell preview's animation without a window: the same ticks,
from a fresh start, with the same random sequence as the window program,
and writes what the window shows in the sprite frame's area at each tick
(the blurred frame drawn over the floor, white left out). It needs --spell
and one of --out and --frames.)";

const char* const Epilogue = R"(Example:
  spell-frames --sprite player.bmp --tile tile.bmp --spell Stone --ticks 24 --out stone.png

Errors (bad options, unknown spells, unreadable images) print one line and
exit with status 2.
)";

const QCommandLineOption Spell("spell", "Shield, Holy Fire (or HolyFire), Stone, Strength, Healing.", "NAME");
const QCommandLineOption Ticks("ticks", "How many ticks to render, 1 to 10000 (default 12).", "N");
const QCommandLineOption SpriteOption("sprite", "The sprite, a BMP or PNG; white or transparent is background "
                                                "(default player.bmp).",
    "FILE");
const QCommandLineOption TileOption("tile", "The floor tile, a BMP or PNG (default tile.bmp).", "FILE");
const QCommandLineOption Out("out", "Write one PNG sprite sheet, the frames in tick order, left to right and top to "
                                    "bottom.",
    "FILE");
const QCommandLineOption Columns("columns", "Frames per row of the sheet (default: up to 8).", "N");
const QCommandLineOption Frames("frames", "Write one PNG per tick instead: DIR/frame-0001.png, ...", "DIR");

class TSpellFramesCommandLine : public TCommandLine {
public:
    TSpellFramesCommandLine()
        : TCommandLine("spell-frames", Description, 0, Epilogue)
    {
        AddOptions({ Spell, Ticks, SpriteOption, TileOption, Out, Columns, Frames });
    }
};

std::optional<int> PositiveNumber(const std::string& Text, int Max)
{
    int value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc() || end != Text.data() + Text.size() || value < 1 || value > Max)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::string> SpellNameFor(const std::string& Typed)
{
    for (const char* name : { "Shield", "HolyFire", "Stone", "Strength", "Healing" })
        if (Typed == name)
            return std::string(name);
    if (Typed == "Holy Fire")
        return std::string("HolyFire");
    return std::nullopt;
}

std::string SpellFramesHelp() { return TSpellFramesCommandLine().HelpText().toStdString(); }

std::string SpellFramesVersion() { return TSpellFramesCommandLine().VersionText().toStdString(); }

std::optional<TSpellFramesOptions> ParseSpellFramesOptions(const std::vector<std::string>& Arguments, std::string& Error)
{
    TSpellFramesCommandLine commandLine;
    QStringList arguments { "spell-frames" };
    for (const std::string& argument : Arguments)
        arguments << QString::fromStdString(argument);
    if (!commandLine.Parse(arguments, Error))
        return std::nullopt;

    TSpellFramesOptions options;
    options.Help = commandLine.HelpAsked();
    options.Version = commandLine.VersionAsked();
    if (options.Help || options.Version)
        return options;

    const QCommandLineParser& parser = commandLine.Parser();
    auto value = [&](const QCommandLineOption& Option) { return parser.value(Option).toStdString(); };
    for (const QCommandLineOption* number : { &Ticks, &Columns }) {
        if (!parser.isSet(*number))
            continue;
        const auto parsed = PositiveNumber(value(*number), MaxTicks);
        if (!parsed) {
            Error = "--" + number->names().first().toStdString() + " takes a whole number from 1 to "
                + std::to_string(MaxTicks);
            return std::nullopt;
        }
        (number == &Ticks ? options.Ticks : options.Columns) = *parsed;
    }
    if (!parser.isSet(Spell)) {
        Error = "--spell is missing (see --help)";
        return std::nullopt;
    }
    const auto name = SpellNameFor(value(Spell));
    if (!name) {
        Error = "unknown spell \"" + value(Spell) + "\"; the spells are Shield, Holy Fire, Stone, Strength, Healing";
        return std::nullopt;
    }
    options.Spell = *name;
    if (parser.isSet(SpriteOption))
        options.Sprite = value(SpriteOption);
    if (parser.isSet(TileOption))
        options.Tile = value(TileOption);
    options.SheetFile = value(Out);
    options.FramesFolder = value(Frames);
    if (parser.isSet(Out) == parser.isSet(Frames)) {
        Error = "give one of --out FILE and --frames DIR";
        return std::nullopt;
    }
    if (options.Columns == 0)
        options.Columns = std::min(options.Ticks, 8);
    return options;
}
