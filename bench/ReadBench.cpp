// Reading files whose headers claim far more than they hold, at full size:
// each read's time and the most memory it holds at once ("peak_MiB"). Its
// own program: it replaces the global operator new to measure that.
#include "CharacterErrors.h"
#include "CharacterFile.h"
#include "HostileFiles.h"
#include "PeakMemory.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// The file is built once, outside the timing. Each pass decodes it afresh, and the largest peak of
// all passes is reported.
void BM_Read(benchmark::State& State, const std::function<std::vector<std::uint8_t>()>& Build, TCharacterOptions Options)
{
    const std::vector<std::uint8_t> file = Build();
    std::size_t peak = 0;
    for (auto _ : State) {
        // Without the reset, a pass would report the peak of whatever ran before it, such as
        // building the file.
        ResetPeakMemory();
        // A file refused as damaged is a valid outcome here, and its time and peak still count.
        // Any other exception leaves the benchmark.
        try {
            benchmark::DoNotOptimize(DecodeCharacter(file, nullptr, Options));
        } catch (const EDamagedCharacter&) {
        }
        peak = std::max(peak, PeakBytes());
    }
    State.counters["peak_MiB"] = double(peak) / double(1 << 20);
    State.counters["file_KiB"] = double(file.size()) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    // Build is a function rather than finished bytes, so each file is made only when its benchmark
    // runs and the files are not all in memory together.
    const struct {
        const char* Name;
        std::function<std::vector<std::uint8_t>()> Build;
        TCharacterOptions Options;
    } cases[] = {
        { "AsepriteCel16384OnACanvasOf1", [] { return AsepriteWithOneLargeCel(16384); }, {} },
        { "AsepriteFourFramesLinkingACel16384", [] { return AsepriteWithOneLargeCel(16384, 4); }, {} },
        { "AsepriteSixteenCels8192OnACanvasOf1", [] { return AsepriteWithManyLargeCels(8192, 16); }, {} },
        { "AsepriteCel16384OfAFewBytes", [] { return AsepriteWithDamagedLargeCel(16384); }, {} },
        { "Sheet8192CutInto1x1", [] { return SheetWithALastPixel(8192); }, { 1, 1, 100 } },
        { "GifScreen16384", [] { return GifWithALargeScreen(16384); }, {} },
    };
    // The lambdas keep references into cases, which is safe to do because the array lives until
    // main returns, after the benchmarks have run.
    for (const auto& c : cases)
        benchmark::RegisterBenchmark(("BM_Read/" + std::string(c.Name)).c_str(),
            [&c](benchmark::State& State) { BM_Read(State, c.Build, c.Options); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
