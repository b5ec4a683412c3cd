// spell-frames: renders the spell preview's ticks into a PNG sheet, PNG
// frames, an animated GIF or an animated WebP, without a window or a
// display. See --help.
#include "CommandLine.h"
#include "FileBytes.h"
#include "Interruption.h"
#include "OutputsSpareInputs.h"
#include "PrintableText.h"
#include "ReadInterruption.h"
#include "SpellFramesOptions.h"
#include "SpellFramesRender.h"

#include "OutputFile.h"
#include "SpellShader.h"
#include "SystemFiles.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

namespace {

constexpr const char* Program = "spell-frames";

// One line on standard error, rewritten in place, for renders that take a
// while; only on a terminal, since a log would collect every rewrite.
class TProgress {
public:
    explicit TProgress(int Total)
        : total_(Total)
        , shown_(StandardErrorIsATerminal())
    {
    }
    void Tick(int Done)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!shown_ || now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(250))
            return;
        last_ = now;
        std::fprintf(stderr, "\r%s: tick %d of %d", Program, Done, total_);
        std::fflush(stderr);
        visible_ = true;
    }
    // Ends the line, so that what follows starts on a line of its own.
    void Done()
    {
        if (visible_)
            std::fprintf(stderr, "\r%s: tick %d of %d\n", Program, total_, total_);
        visible_ = false;
    }
    // Takes the line away, so that an error stands alone on its line.
    void Clear()
    {
        if (visible_)
            std::fprintf(stderr, "\r%*s\r", 48, "");
        visible_ = false;
    }

private:
    int total_;
    bool shown_;
    bool visible_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_ {};
};

// --out NAME.frag and the like: the spell as a shader, written whole or
// not at all. Its sprite is read by the game, not here.
[[noreturn]] void WriteShader(const TSpellFramesOptions& Options)
{
    try {
        const TSpellbook spellbook(Options.FileSpells);
        const std::string text = SpellShader(*spellbook.Find(Options.Spell), *Options.Shader, Options.MostTexelReads);
        TOutputFile out(FilePath(Options.OutFile));
        WriteWholeFile(out, text, Options.OutFile);
        // A shader and the files beside it take their names together, or none does.
        std::vector<std::unique_ptr<TOutputFile>> companions;
        for (const TShaderCompanion& companion : ShaderCompanions(Options, spellbook.Find(Options.Spell))) {
            companions.push_back(std::make_unique<TOutputFile>(FilePath(companion.File)));
            WriteWholeFile(*companions.back(), companion.Text, companion.File);
        }
        out.Commit();
        std::size_t committed = 0;
        try {
            for (; committed < companions.size(); ++committed)
                companions[committed]->Commit();
        } catch (...) {
            for (std::size_t i = 0; i < committed; ++i)
                companions[i]->Undo();
            out.Undo();
            throw;
        }
    } catch (const std::exception& failure) {
        ExitWithError(Program, failure.what());
    }
    std::exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    auto options = ParseSpellFramesOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options)
        ExitWithError(Program, error);
    if (options->Help || options->Version)
        PrintAndExit(Program, options->Help ? SpellFramesHelp() : SpellFramesVersion());
    if (const auto clash = OutputReplacingAnInput(*options))
        ExitWithError(Program, *clash);

    if (options->Shader)
        WriteShader(*options);

    NoteInterruptions();
    SetReadInterruptionCheck(ThrowIfInterrupted);
    std::optional<TProgress> progress;
    std::string note;
    try {
        note = RenderOutputs(*options, {
            .Note = [&](const std::string& Line) {
                std::fprintf(stderr, "%s: %s: %s\n", Program, PrintableText(options->Sprite).c_str(), Line.c_str());
            },
            .Started = [&](int Total) { progress.emplace(Total); },
            .Progress = [&](int Done) { progress->Tick(Done); },
        });
    } catch (const EInterrupted&) {
        if (progress)
            progress->Clear();
        EndByInterruption();
    } catch (const std::bad_alloc&) {
        if (progress)
            progress->Clear();
        ExitWithError(Program, "there is not enough memory for this render");
    } catch (const std::exception& failure) {
        if (progress)
            progress->Clear();
        ExitWithError(Program, failure.what());
    }
    progress->Done();
    if (!note.empty())
        std::fprintf(stderr, "%s: %s\n", Program, note.c_str());
    return 0;
}
