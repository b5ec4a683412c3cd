#include "OutputsSpareInputs.h"

#include "FrameSink.h"
#include "PrintableText.h"
#include "SpellsFile.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

bool SameFile(const std::filesystem::path& A, const std::filesystem::path& B)
{
    struct stat a {}, b {};
    if (::stat(A.c_str(), &a) == 0 && ::stat(B.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
    const TInput inputs[] = { { "sprite", Options.Sprite }, { "tile", Options.Tile }, { "spells file", spells } };
    if (!Options.OutFile.empty() && !Options.DataFile.empty() && SameFile(Options.OutFile, Options.DataFile))
        return "--data " + PrintableText(Options.DataFile) + " is the same file as --out " + PrintableText(Options.OutFile);
    for (const TInput& input : inputs) {
        for (const auto& [option, file] : { std::pair { "--out ", &Options.OutFile }, std::pair { "--data ", &Options.DataFile } })
            if (!file->empty() && SameFile(*file, input.File))
                return option + PrintableText(*file) + " would replace the " + input.What + " " + PrintableText(input.File);
        if (Options.FramesFolder.empty())
            continue;
        std::error_code failed;
        for (const auto& entry : std::filesystem::directory_iterator(Options.FramesFolder, failed))
            if (IsFrameFileName(entry.path().filename().string()) && SameFile(entry.path(), input.File))
                return "--frames " + PrintableText(Options.FramesFolder) + " would replace the " + input.What + " "
                    + PrintableText(input.File);
    }
    return std::nullopt;
}
