#pragma once
// The data of a sprite sheet as game engines and their importers read it
// from pixel editors' sheet exports, in the "array" form or the "hash" form
// (frames keyed by name): each frame's place in the sheet and its
// duration, and the sheet's image, size and scale; the tags (one spanning
// every frame, named after the spell, then the character's own), and the
// same as an "animations" map from each tag to its frames' names. Frames
// are named by their index ("0", "1", ...), the names engines' importers
// of tags look frames up by.
#include "OutputFile.h"
#include "SpellFramesOptions.h"
#include "TCharacter.h"

#include <string>

// What the sheet's frames hold: their size before --scale, and the
// character's tags and slices over the ticks rendered (slices in the
// frames' own coordinates, before --scale).
struct TSheetFrames {
    int Width = 0, Height = 0;
    std::vector<TFrameTag> Tags;
    std::vector<TSlice> Slices;
};

// The JSON for the sheet that Options ask for.
std::string SheetDataJson(const TSpellFramesOptions& Options, const TSheetFrames& Frames);

// Writes it under a temporary name beside DataFile, before the render, so
// that a data file that cannot be written stops the render before it
// starts; it takes its name when the sheet is complete, and the data never
// stands without its sheet.
class TSheetData {
public:
    // Throws EExportFailed.
    TSheetData(const TSpellFramesOptions& Options, const TSheetFrames& Frames);
    void Commit() { out_.Commit(); }
    void Undo() noexcept { out_.Undo(); }

private:
    TOutputFile out_;
};
