#include "OutputsSpareInputs.h"

#include "CharacterFile.h"
#include "FrameSink.h"
#include "PrintableText.h"
#include "SpellsFile.h"

#include "FileBytes.h"
#include "SystemFiles.h"

#include <filesystem>

namespace {

// The same file under both names: one file by the system's own identity
// (device and inode, or volume and file index), a hard link included; or,
// where either is not there yet, the same name once spelt out in full.
bool SameFile(const std::filesystem::path& A, const std::filesystem::path& B)
{
    std::error_code failed;
    const bool same = std::filesystem::equivalent(A, B, failed);
    if (!failed)
        return same;
    std::error_code ignored;
    return std::filesystem::absolute(A, ignored).lexically_normal()
        == std::filesystem::absolute(B, ignored).lexically_normal();
}

} // namespace

std::optional<std::string> OutputReplacingAnInput(const TSpellFramesOptions& Options)
{
    struct TInput {
        const char* What;
        const std::string& File;
    };
    const std::string spells = Options.SpellsFile.empty() ? DefaultSpellsFileFor(Options.Sprite) : Options.SpellsFile;
    // A sheet's data beside it is read with it, unless a grid cuts the sheet.
    const std::string sheetData = SheetDataFileFor(Options.Sprite);
    std::error_code missing;
    const bool readsSheetData = Options.FrameWidth <= 0 && std::filesystem::exists(FilePath(sheetData), missing);
    const TInput inputs[] = { { "sprite", Options.Sprite }, { "tile", Options.Tile }, { "spells file", spells },
        { "sheet data", readsSheetData ? sheetData : std::string() } };
    if (!Options.OutFile.empty() && !Options.DataFile.empty() && SameFile(FilePath(Options.OutFile), FilePath(Options.DataFile)))
        return "--data " + PrintableText(Options.DataFile) + " is the same file as --out " + PrintableText(Options.OutFile);
    for (const TInput& input : inputs) {
        if (input.File.empty())
            continue;
        // The files a shader takes beside it are written with it.
        std::vector<std::pair<const char*, std::string>> outputs { { "--out ", Options.OutFile }, { "--data ", Options.DataFile },
            { "--out ", Options.SpriteFramesFile } };
        for (const TShaderCompanion& companion : ShaderCompanions(Options, nullptr))
            outputs.emplace_back("--out ", companion.File);
        for (const auto& [option, file] : outputs)
            if (!file.empty() && SameFile(FilePath(file), FilePath(input.File)))
                return option + PrintableText(file) + " would replace the " + input.What + " " + PrintableText(input.File);
        if (Options.FramesFolder.empty())
            continue;
        std::error_code failed;
        for (const auto& entry : std::filesystem::directory_iterator(FilePath(Options.FramesFolder), failed))
            if (IsFrameFileName(ShownName(entry.path().filename())) && SameFile(entry.path(), FilePath(input.File)))
                return "--frames " + PrintableText(Options.FramesFolder) + " would replace the " + input.What + " "
                    + PrintableText(input.File);
    }
    return std::nullopt;
}
