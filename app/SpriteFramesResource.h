#pragma once
// A sheet as Godot's SpriteFrames resource (.tres, text): one animation a
// tag (the spell's over every tick, then the character's), each frame an
// AtlasTexture of the sheet beside it, looping where the tag plays for
// ever. Godot 4's form gives each frame its duration against the
// animation's speed; Godot 3's has one speed an animation.
#include "OutputFile.h"
#include "SheetData.h"
#include "SpellFramesOptions.h"

#include <string>

// The resource's text. Every frame of a sheet shows one tick, 75 ms, so
// Godot 3's one speed an animation keeps every frame's duration.
std::string SpriteFramesText(const TSpellFramesOptions& Options, const TSheetFrames& Frames);

// Written under a temporary name before the render; it takes its name
// with the sheet's, as TSheetData does.
class TSpriteFramesResource {
public:
    // Throws EExportFailed.
    TSpriteFramesResource(const TSpellFramesOptions& Options, const TSheetFrames& Frames);
    void Commit() { out_.Commit(); }
    void Undo() noexcept { out_.Undo(); }

private:
    TOutputFile out_;
};
