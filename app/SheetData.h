#pragma once
// The data of a sprite sheet as game engines and their importers read it
// from pixel editors' sheet exports, in the "array" form: each frame's
// place in the sheet and its duration, and the sheet's image, size and
// scale, with one tag spanning every frame.
#include "OutputFile.h"
#include "SpellFramesOptions.h"

#include <string>

// The JSON for the sheet that Options ask for, of frames FrameWidth x
// FrameHeight before --scale.
std::string SheetDataJson(const TSpellFramesOptions& Options, int FrameWidth, int FrameHeight);

// Writes it under a temporary name beside DataFile, before the render, so
// that a data file that cannot be written stops the render before it
// starts; it takes its name when the sheet is complete, and the data never
// stands without its sheet.
class TSheetData {
public:
    // Throws EExportFailed.
    TSheetData(const TSpellFramesOptions& Options, int FrameWidth, int FrameHeight);
    void Commit() { out_.Commit(); }
    void Undo() noexcept { out_.Undo(); }

private:
    TOutputFile out_;
};
