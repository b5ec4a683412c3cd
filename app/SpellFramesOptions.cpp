#include "SpellFramesOptions.h"

#include <charconv>

const char* const SpellFramesHelp = R"(Usage: spell-frames --spell NAME (--out SHEET.png | --frames DIR) [options]

Renders the spell preview's animation without a window: the same ticks,
from a fresh start, with the same random sequence as the window program,
and writes what the window shows in the sprite frame's area at each tick
(the blurred frame drawn over the floor, white left out).

Options:
  --spell NAME     Shield, Holy Fire (or HolyFire), Stone, Strength, Healing
  --ticks N        how many ticks to render, 1 to 10000 (default 12)
  --sprite FILE    the sprite, a BMP with white background (default player.bmp)
  --tile FILE      the floor tile, a BMP (default tile.bmp)
  --out FILE       write one PNG sprite sheet, the frames in tick order,
                   left to right and top to bottom
  --columns N      frames per row of the sheet (default: up to 8)
  --frames DIR     write one PNG per tick instead: DIR/frame-0001.png, ...
  --help           show this text

Example:
  spell-frames --sprite player.bmp --tile tile.bmp --spell Stone --ticks 24 --out stone.png

Errors (bad options, unknown spells, unreadable images) print one line and
exit with status 2.
)";

namespace {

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

std::optional<TSpellFramesOptions> ParseSpellFramesOptions(const std::vector<std::string>& Arguments, std::string& Error)
{
    TSpellFramesOptions options;
    for (std::size_t i = 0; i < Arguments.size(); ++i) {
        const std::string& option = Arguments[i];
        if (option == "--help" || option == "-h") {
            options.Help = true;
            return options;
        }
        const bool takesValue = option == "--spell" || option == "--ticks" || option == "--sprite"
            || option == "--tile" || option == "--out" || option == "--columns" || option == "--frames";
        if (!takesValue) {
            Error = "unknown option " + option + " (see --help)";
            return std::nullopt;
        }
        if (i + 1 >= Arguments.size()) {
            Error = option + " needs a value";
            return std::nullopt;
        }
        const std::string& value = Arguments[++i];
        if (option == "--spell") {
            const auto name = SpellNameFor(value);
            if (!name) {
                Error = "unknown spell \"" + value + "\"; the spells are Shield, Holy Fire, Stone, Strength, Healing";
                return std::nullopt;
            }
            options.Spell = *name;
        } else if (option == "--ticks" || option == "--columns") {
            const auto number = PositiveNumber(value, MaxTicks);
            if (!number) {
                Error = option + " takes a whole number from 1 to " + std::to_string(MaxTicks);
                return std::nullopt;
            }
            (option == "--ticks" ? options.Ticks : options.Columns) = *number;
        } else if (option == "--sprite") {
            options.Sprite = value;
        } else if (option == "--tile") {
            options.Tile = value;
        } else if (option == "--out") {
            options.SheetFile = value;
        } else {
            options.FramesFolder = value;
        }
    }
    if (options.Spell.empty()) {
        Error = "--spell is missing (see --help)";
        return std::nullopt;
    }
    if (options.SheetFile.empty() == options.FramesFolder.empty()) {
        Error = "give one of --out FILE and --frames DIR";
        return std::nullopt;
    }
    if (options.Columns == 0)
        options.Columns = std::min(options.Ticks, 8);
    return options;
}
