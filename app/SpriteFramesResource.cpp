/*
 * Builds the whole resource as one string and hands it to an output file that is still waiting for
 * its name. The text goes in a fixed order: header, the sheet as external texture, an atlas region
 * for each tick, then the animations. These refer to regions only by id, so both loops must number
 * them alike: from 0 in Godot 4's form, from 1 in the other.
 */
#include "SpriteFramesResource.h"

#include "CommandLine.h"
#include "FileBytes.h"
#include "SystemFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

namespace {

// A string as Godot's text resources write one: quoted, with \ and " and
// control characters escaped.
std::string GodotString(const std::string& Text)
{
    std::string out = "\"";
    for (const char c : Text) {
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", unsigned(c));
            out += code;
        } else
            out += c;
    }
    return out + "\"";
}

// Six significant digits, so 1000 / 75 gives 13.3333. A whole value gets ".0" (20 becomes 20.0) to
// read as a float; one with an exponent is left as it is.
std::string Number(double Value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", Value);
    std::string out = text;
    return out.find_first_of(".e") == std::string::npos ? out + ".0" : out;
}

struct TAnimation {
    std::string Name;
    std::vector<int> Frames; // the sheet's frames in the order played
    bool Loop = true;
};

// One animation a tag, in the tags' order, each name once.
std::vector<TAnimation> Animations(const TSpellFramesOptions& Options, const TSheetFrames& Frames)
{
    const TSpellbook spellbook(Options.FileSpells);
    const TSpellDefinition* spell = spellbook.Find(Options.Spell);
    std::vector<TAnimation> animations;
    // A spell that the spellbook does not find lends its text from the options as the name.
    TAnimation all { spell ? spell->Caption : Options.Spell, {}, Options.Looping == TLooping::Forever };
    for (int i = 0; i < Options.Ticks; ++i)
        all.Frames.push_back(i);
    animations.push_back(all);
    // The spell's own name is taken first: a tag of the same name is dropped, and of tags sharing
    // a name the first stays.
    std::set<std::string> named { all.Name };
    for (const TFrameTag& tag : Frames.Tags) {
        if (!named.insert(tag.Name).second)
            continue;
        // Repeat 0 means for ever: one round of frames, looping. Repeat 3 over four frames gives
        // twelve entries and no loop.
        TAnimation animation { tag.Name, {}, tag.Repeat == 0 };
        // A tag that plays N times is its frames N times over, once.
        for (int round = 0; round < std::max(tag.Repeat, 1); ++round)
            for (int frame : LoopFrames(tag))
                animation.Frames.push_back(frame);
        animations.push_back(animation);
    }
    return animations;
}

} // namespace

std::string SpriteFramesText(const TSpellFramesOptions& Options, const TSheetFrames& Frames)
{
    const TSheetLayout layout = SheetLayoutOf(Options, Frames.Width, Frames.Height);
    const std::vector<TAnimation> animations = Animations(Options, Frames);
    // Every tick shows 75 ms: an animation's speed in frames a second.
    const double speed = 1000.0 / TickMs;
    const bool four = Options.GodotVersion == 4;
    // The sheet as the resource's folder reaches it.
    const std::filesystem::path resource = std::filesystem::absolute(FilePath(Options.SpriteFramesFile));
    // The relative path is worked out from the text of the paths alone, so both are made absolute
    // and normal first: /a/out/s.png seen from /a/res/s.tres becomes ../out/s.png.
    const std::filesystem::path sheet = std::filesystem::absolute(FilePath(Options.OutFile))
                                            .lexically_normal()
                                            .lexically_relative(resource.parent_path().lexically_normal());
    // Forward slashes and UTF-8 on every platform; the char8_t string is copied byte by byte, as
    // it does not convert to std::string.
    const std::u8string relative = sheet.generic_u8string();
    const std::string image(relative.begin(), relative.end());
    // load_steps counts the regions, the sheet and the resource itself: 8 ticks give 10.
    std::string out = "[gd_resource type=\"SpriteFrames\" load_steps=" + std::to_string(Options.Ticks + 2)
        + (four ? " format=3]\n\n[ext_resource type=\"Texture2D\" path=" + GodotString(image) + " id=\"1_sheet\"]\n\n"
                : " format=2]\n\n[ext_resource path=" + GodotString(image) + " type=\"Texture\" id=1]\n\n");
    for (int i = 0; i < Options.Ticks; ++i) {
        const std::string region = std::to_string(layout.FrameLeft(i)) + ", " + std::to_string(layout.FrameTop(i)) + ", "
            + std::to_string(layout.FrameWidth) + ", " + std::to_string(layout.FrameHeight);
        out += four ? "[sub_resource type=\"AtlasTexture\" id=\"AtlasTexture_" + std::to_string(i)
                + "\"]\natlas = ExtResource(\"1_sheet\")\nregion = Rect2(" + region + ")\n\n"
                    : "[sub_resource type=\"AtlasTexture\" id=" + std::to_string(i + 1)
                + "]\natlas = ExtResource( 1 )\nregion = Rect2( " + region + " )\n\n";
    }
    out += "[resource]\nanimations = [";
    for (std::size_t a = 0; a < animations.size(); ++a) {
        const TAnimation& animation = animations[a];
        out += std::string(a ? ", " : "") + (four ? "{\n\"frames\": [" : "{\n\"frames\": [ ");
        for (std::size_t f = 0; f < animation.Frames.size(); ++f) {
            const std::string index = std::to_string(animation.Frames[f]);
            if (four)
                out += std::string(f ? ", " : "") + "{\n\"duration\": 1.0,\n\"texture\": SubResource(\"AtlasTexture_" + index
                    + "\")\n}";
            else
                out += std::string(f ? ", " : "") + "SubResource( " + std::to_string(animation.Frames[f] + 1) + " )";
        }
        // Godot 4 takes the name as a StringName, written &"name"; the older form takes a plain
        // string.
        out += std::string(four ? "]" : " ]") + ",\n\"loop\": " + (animation.Loop ? "true" : "false") + ",\n\"name\": "
            + (four ? "&" : "") + GodotString(animation.Name) + ",\n\"speed\": " + Number(speed) + "\n}";
    }
    return out + "]\n";
}

TSpriteFramesResource::TSpriteFramesResource(const TSpellFramesOptions& Options, const TSheetFrames& Frames)
    : out_(FilePath(Options.SpriteFramesFile))
{
    WriteWholeFile(out_, SpriteFramesText(Options, Frames), Options.SpriteFramesFile);
}
