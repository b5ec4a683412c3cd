// Reading files whose headers claim far more than they hold, at full size:
// each read's time and the most memory it holds at once ("peak_MiB"). Its
// own program: it replaces the global operator new to measure that.
#include "CharacterErrors.h"
#include "CharacterFile.h"
#include "HostileFiles.h"
#include "PeakMemory.h"
#include "PngFile.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using TBuild = std::function<std::vector<std::uint8_t>()>;

// The input is built once, before the timed loop, so its cost stays out of the times. An empty
// SheetData function reaches the decoder as a null pointer, not as an empty vector.
void BM_Read(benchmark::State& State, const TBuild& Build, TCharacterOptions Options, const TBuild& SheetData)
{
    const std::vector<std::uint8_t> file = Build();
    const std::vector<std::uint8_t> data = SheetData ? SheetData() : std::vector<std::uint8_t>();
    std::size_t peak = 0;
    for (auto _ : State) {
        // Reset in every round, so each peak belongs to one decoding; the counter reports the
        // highest of them.
        ResetPeakMemory();
        // Being refused as damaged is an expected end and is timed like a full read; any other
        // exception leaves the benchmark. The decoded result is a temporary, already gone when the
        // peak is read below, which is why the peak is measured and not what is still held.
        try {
            benchmark::DoNotOptimize(DecodeCharacter(file, SheetData ? &data : nullptr, Options));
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
    // A sheet of just two pixels, so that in the cases using it the work lies in the sheet data.
    const auto sheet = [] { return PngRgba(2, 1, std::vector<TBgrPixel>(2, TBgrPixel { 0, 0, 255 })); };
    const auto text = [](std::string Json) { return std::vector<std::uint8_t>(Json.begin(), Json.end()); };
    // Rows that leave out SheetData get the null default and are decoded from the file alone.
    const struct {
        const char* Name;
        TBuild Build;
        TCharacterOptions Options;
        TBuild SheetData = nullptr;
    } cases[] = {
        { "AsepriteCel16384OnACanvasOf1", [] { return AsepriteWithOneLargeCel(16384); }, {} },
        { "AsepriteFourFramesLinkingACel16384", [] { return AsepriteWithOneLargeCel(16384, 4); }, {} },
        { "AsepriteSixteenCels8192OnACanvasOf1", [] { return AsepriteWithManyLargeCels(8192, 16); }, {} },
        { "AsepriteCel16384OfAFewBytes", [] { return AsepriteWithDamagedLargeCel(16384); }, {} },
        { "Sheet8192CutInto1x1", [] { return SheetWithALastPixel(8192); }, { 1, 1, 100 } },
        { "GifScreen16384", [] { return GifWithALargeScreen(16384); }, {} },
        // Work and nesting that no size claims: each refused at once.
        { "GifFrame16385OnAScreenOf1", [] { return GifWithALargeFrame(16385); }, {} },
        { "Aseprite20000EmptyGroups1024", [] { return AsepriteWithEmptyGroups(1024, 20000); }, {} },
        { "Aseprite200LinkedCels1024In256Frames", [] { return AsepriteWithLinkedCels(1024, 200, 256); }, {} },
        { "Aseprite50000NestedGroups", [] { return AsepriteWithNestedGroups(50000); }, {} },
        { "SheetData1000000KeyedFrames", sheet, {}, [] { return SheetDataWithKeyedFrames(1000000); } },
        { "SheetDataNested100000Deep", sheet, {},
            [=] { return text(R"({"x":)" + std::string(100000, '[') + std::string(100000, ']') + R"(,"frames":[]})"); } },
        { "SheetData60MiBOfOpenBrackets", sheet, {}, [] { return std::vector<std::uint8_t>(std::size_t(60) << 20, '['); } },
    };
    // Each lambda keeps a reference to its row, not a copy, so the loop must go by reference and
    // the array must outlive the run below. Three fixed iterations stop the library from choosing
    // its own, larger count for quick cases.
    for (const auto& c : cases)
        benchmark::RegisterBenchmark(("BM_Read/" + std::string(c.Name)).c_str(),
            [&c](benchmark::State& State) { BM_Read(State, c.Build, c.Options, c.SheetData); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    // Takes the library's own flags, such as a name filter, from the command line, so it has to
    // come before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
