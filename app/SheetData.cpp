#include "SheetData.h"

#include "CommandLine.h"
#include "FileBytes.h"
#include "PrintableText.h"
#include "SystemFiles.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

using json = nlohmann::ordered_json; // keys in the order written

json Rect(int X, int Y, int W, int H) { return { { "x", X }, { "y", Y }, { "w", W }, { "h", H } }; }
json Size(int W, int H) { return { { "w", W }, { "h", H } }; }

// A relative name as engines on every system read it: forward slashes.
std::string GenericName(const std::filesystem::path& Path)
{
    // generic_u8string gives UTF-8 whatever the system's own path encoding; the bytes are copied
    // unchanged into the std::string that the JSON takes.
    const std::u8string name = Path.generic_u8string();
    return std::string(name.begin(), name.end());
}

} // namespace

// The editor's slices: each key's bounds, and a nine-slice's centre and a
// pivot where the slice has them.
json SlicesJson(const std::vector<TSlice>& Slices, int Scale)
{
    json slices = json::array();
    for (const TSlice& slice : Slices) {
        json keys = json::array();
        for (const TSliceKey& key : slice.Keys) {
            json entry { { "frame", key.Frame },
                { "bounds", Rect(key.X * Scale, key.Y * Scale, key.Width * Scale, key.Height * Scale) } };
            if (key.Centre)
                entry["center"] = Rect((*key.Centre)[0] * Scale, (*key.Centre)[1] * Scale, (*key.Centre)[2] * Scale,
                    (*key.Centre)[3] * Scale);
            if (key.Pivot)
                entry["pivot"] = { { "x", (*key.Pivot)[0] * Scale }, { "y", (*key.Pivot)[1] * Scale } };
            keys.push_back(entry);
        }
        json entry { { "name", slice.Name }, { "color", slice.Colour } };
        if (slice.Data)
            entry["data"] = *slice.Data;
        entry["keys"] = keys;
        slices.push_back(entry);
    }
    return slices;
}

std::string SheetDataJson(const TSpellFramesOptions& Options, const TSheetFrames& Frames)
{
    const int FrameWidth = Frames.Width, FrameHeight = Frames.Height;
    const std::vector<TFrameTag>& CharacterTags = Frames.Tags;
    const TSpellbook spellbook(Options.FileSpells);
    const TSpellDefinition* spell = spellbook.Find(Options.Spell);
    const std::string name = spell ? spell->Caption : Options.Spell;
    const int w = FrameWidth * Options.Scale, h = FrameHeight * Options.Scale;
    const TSheetLayout layout = SheetLayoutOf(Options, FrameWidth, FrameHeight);
    json frames = Options.HashData ? json::object() : json::array();
    for (int i = 0; i < Options.Ticks; ++i) {
        json frame = Options.HashData ? json::object() : json { { "filename", std::to_string(i) } };
        frame["frame"] = Rect(layout.FrameLeft(i), layout.FrameTop(i), w, h);
        frame["rotated"] = false;
        frame["trimmed"] = false;
        frame["spriteSourceSize"] = Rect(0, 0, w, h);
        frame["sourceSize"] = Size(w, h);
        frame["duration"] = 75;
        if (Options.HashData)
            frames[std::to_string(i)] = frame;
        else
            frames.push_back(frame);
    }
    std::vector<TFrameTag> tags { { name, 0, Options.Ticks - 1, TLoopDirection::Forward } };
    for (const TFrameTag& tag : CharacterTags)
        if (tag.Name != name)
            tags.push_back(tag);
    json frameTags = json::array(), animations = json::object();
    for (const TFrameTag& tag : tags) {
        json entry { { "name", tag.Name }, { "from", tag.From }, { "to", tag.To }, { "direction", LoopDirectionName(tag.Direction) } };
        // As the editor writes it: a count, as a string, and none for a tag that plays for ever.
        if (tag.Repeat > 0)
            entry["repeat"] = std::to_string(tag.Repeat);
        frameTags.push_back(entry);
        json names = json::array();
        for (int frame : LoopFrames(tag))
            names.push_back(std::to_string(frame));
        animations[tag.Name] = names;
    }
    // The image as the data file's folder reaches it.
    const std::filesystem::path data = std::filesystem::absolute(FilePath(Options.DataFile));
    const std::filesystem::path image = std::filesystem::absolute(FilePath(Options.OutFile))
                                            .lexically_normal()
                                            .lexically_relative(data.parent_path().lexically_normal());
    // The sheet is RGB (PNG colour type 2), or with --alone, padding or
    // extrusion RGBA (type 6).
    const bool alpha = Options.Alone || Options.Padding > 0 || Options.Extrude > 0;
    json meta { { "app", "spell-frames" }, { "version", ProgramVersion }, { "image", GenericName(image) },
        { "format", alpha ? "RGBA8888" : "RGB888" }, { "size", Size(int(layout.SheetWidth()), int(layout.SheetHeight())) },
        { "scale", std::to_string(Options.Scale) }, { "frameTags", frameTags } };
    if (!Frames.Slices.empty())
        meta["slices"] = SlicesJson(Frames.Slices, Options.Scale);
    // Keys in order, four blanks an indent, as most JSON writers lay it out;
    // a name that is not UTF-8 is written with U+FFFD in its place.
    return json { { "frames", frames }, { "meta", meta }, { "animations", animations } }.dump(
               4, ' ', false, json::error_handler_t::replace)
        + "\n";
}

TSheetData::TSheetData(const TSpellFramesOptions& Options, const TSheetFrames& Frames)
    : out_(FilePath(Options.DataFile))
{
    WriteWholeFile(out_, SheetDataJson(Options, Frames), Options.DataFile);
}
