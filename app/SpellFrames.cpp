// spell-frames: renders the spell preview's ticks into a PNG sheet, PNG
// frames, an animated GIF or an animated WebP, without a window or a
// display. See --help.
#include "SpellFramesOptions.h"
#include "SpellFramesRender.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>

namespace {

[[noreturn]] void Fail(const std::string& Message)
{
    std::cerr << "spell-frames: " << Message << "\n";
    std::exit(2);
}

// One line on standard error, rewritten in place, for renders that take a while.
class TProgress {
public:
    explicit TProgress(int Total)
        : total_(Total)
    {
    }
    void Tick(int Done)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - start_ < std::chrono::seconds(1) || now - shown_ < std::chrono::milliseconds(250))
            return;
        shown_ = now;
        std::fprintf(stderr, "\rspell-frames: tick %d of %d", Done, total_);
        std::fflush(stderr);
        visible_ = true;
    }
    // Ends the line, so that what follows starts on a line of its own.
    void Done()
    {
        if (visible_)
            std::fprintf(stderr, "\rspell-frames: tick %d of %d\n", total_, total_);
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
    bool visible_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), shown_ {};
};

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = ParseSpellFramesOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options)
        Fail(error);
    if (options->Help || options->Version) {
        std::cout << (options->Help ? SpellFramesHelp() : SpellFramesVersion());
        return 0;
    }

    TProgress progress(options->Ticks);
    std::string note;
    try {
        TSpellRenderer renderer(*options);
        const auto sink = MakeSinkFor(*options, renderer.FrameWidth(), renderer.FrameHeight());
        renderer.Render(*sink, [&](int Done) { progress.Tick(Done); });
        sink->Finish();
        note = sink->Note();
    } catch (const std::exception& failure) {
        progress.Clear();
        Fail(failure.what());
    }
    progress.Done();
    if (!note.empty())
        std::cerr << "spell-frames: " << note << "\n";
    return 0;
}
