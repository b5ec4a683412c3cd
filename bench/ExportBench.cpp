// spell-frames' whole render, 600 ticks of Healing on the sample images,
// into each output format, at the natural size and enlarged: loading,
// ticking, enlarging, encoding and writing the file.
#include "BmpFile.h"
#include "SpellFramesRender.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// Only the loop is timed, so copying the samples and filling the options stay out of the figure.
// The renderer and the sink are built anew in each pass, which puts loading into the measured
// time.
void BM_Export(benchmark::State& State, const std::string& Out, int Scale)
{
    TTempDir folder;
    for (const char* name : { "player.bmp", "tile.bmp" })
        std::filesystem::copy_file(std::filesystem::path(KESTRIN_ASSETS_DIR) / name, folder.Path() / name);
    TSpellFramesOptions options;
    options.Sprite = (folder.Path() / "player.bmp").string();
    options.Tile = (folder.Path() / "tile.bmp").string();
    options.Spell = "Healing";
    options.Ticks = 600;
    options.Columns = 8;
    options.Scale = Scale;
    options.OutFile = (folder.Path() / Out).string();
    for (auto _ : State) {
        TSpellRenderer renderer(options);
        const auto sink = MakeSinkFor(options, renderer.FrameWidth(), renderer.FrameHeight());
        renderer.Render(*sink, nullptr);
        sink->Finish();
    }
    // Each pass writes the same OutFile, so this is the size the last one left. It is read after
    // Finish() and before the folder goes out of scope.
    State.counters["bytes"] = double(std::filesystem::file_size(options.OutFile));
}

} // namespace

int main(int argc, char** argv)
{
    // The lambdas run later, inside RunSpecifiedBenchmarks, so they copy out and scale; a
    // reference to either loop variable would dangle by then.
    for (const char* out : { "anim.gif", "anim.webp", "sheet.png" })
        for (int scale : { 1, 4 })
            benchmark::RegisterBenchmark(("BM_Export/" + std::string(out) + "/" + std::to_string(scale)).c_str(),
                [out, scale](benchmark::State& State) { BM_Export(State, out, scale); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
