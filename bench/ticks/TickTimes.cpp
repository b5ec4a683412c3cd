// tick-times [--target NAME] [SPELLS_FILE]: each pixel kernel on a 1024 x 1024 image, and
// the tick's pixel work for the five spells and
// a spells file's, on square sprites of 64, 256 and 1024 pixels, split
// into its steps: the spell on the sprite, the frame composed (its blur),
// and the frame drawn onto the window's surface with white left out. One
// line per spell, size and step with the median of its ticks in ms, so
// that a native build, node and a browser can be set side by side. Plain
// C++ with no benchmark library, so that the same source runs in all three.
// --target runs the kernels on one of Highway's targets (SSE4, as wide as
// WebAssembly's vectors), not the best the CPU has.
#include "DrawKernels.h"
#include "FilterKernels.h"
#include "GraphicFX.h"
#include "KernelTargets.h"
#include "LookKernels.h"
#include "PreviewLayout.h"
#include "SpellRun.h"
#include "SpellTick.h"
#include "Spellbook.h"
#include "SpellsFile.h"
#include "TBitmap.h"
#include "TCanvas.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point Start) { return std::chrono::duration<double, std::milli>(Clock::now() - Start).count(); }

double Median(std::vector<double> Times)
{
    std::sort(Times.begin(), Times.end());
    return Times[Times.size() / 2];
}

// Sprite: the sample sprite scaled to Side x Side, nearest neighbour: real pixel
// art's regions and white background at the size measured.
void MakeSprite(TBitmap& sprite, const TBitmap& Sample, int Side)
{
    sprite.SetSize(Side, Side);
    for (int y = 0; y < Side; ++y) {
        const std::uint8_t* from = Sample.ScanLine(y * Sample.Height() / Side);
        std::uint8_t* to = sprite.ScanLine(y);
        for (int x = 0; x < Side; ++x)
            std::copy_n(from + 3 * (x * Sample.Width() / Side), 3, to + 3 * x);
    }
    sprite.SetTransparentColor(clWhite);
    sprite.SetTransparent(true);
}

struct TStepTimes {
    std::vector<double> Spell, Compose, Show;
};

// Ticks of Spell on a Side x Side sprite, as the window runs them.
TStepTimes TimeTicks(const TSpellDefinition& Spell, const TBitmap& Sample, const TBitmap& Tile, int Side, int Ticks)
{
    const TPreviewLayout layout = FixedLayout();
    TBitmap loaded, sprite, frameBuffer, surface;
    MakeSprite(loaded, Sample, Side);
    sprite.Assign(loaded);
    frameBuffer.Assign(loaded);
    surface.SetSize(layout.ClientWidth, layout.ClientHeight, clBtnFace);
    DrawFloor(*surface.Canvas(), Tile, layout);
    PixelArray rows;
    FillPixelArray(rows, sprite);
    TSpellRun run;
    run.Start(&Spell, loaded);
    TFrameComposer composer;
    TStepTimes times;
    for (int tick = 0; tick < Ticks; ++tick) {
        Clock::time_point start = Clock::now();
        const TBitmap* shown = run.Tick(sprite, rows);
        times.Spell.push_back(MsSince(start));
        start = Clock::now();
        composer.Compose(frameBuffer, Tile, shown, layout, clBtnFace);
        times.Compose.push_back(MsSince(start));
        start = Clock::now();
        composer.Show(frameBuffer, *surface.Canvas(), layout.FrameLeft, layout.FrameTop, layout);
        times.Show.push_back(MsSince(start));
    }
    return times;
}

// Each kernel on the sample sprite at 1024 x 1024, on a fresh copy each time.
void TimeKernels(const TBitmap& Sample)
{
    constexpr int Side = 1024;
    TBitmap image, other;
    MakeSprite(other, Sample, Side);
    std::vector<std::uint64_t> flags(Side / 64 + 1);
    const std::uint32_t ramp[4] = { 0x202020, 0x606060, 0xA0A0A0, 0xE0E0E0 };
    const TRGBKey white = MakeRGBKey(255, 255, 255), red = MakeRGBKey(255, 0, 0);
    PixelArray rows;
    const std::vector<std::pair<const char*, std::function<void()>>> kernels {
        { "invert", [&] { InvertRows(rows.data(), Side, Side, white); } },
        { "grey", [&] { GreyRows(rows.data(), Side, Side, white); } },
        { "grey-red-key", [&] { GreyRows(rows.data(), Side, Side, red); } },
        { "blur", [&] { BlurRows(rows.data() + 1, Side - 2, Side); } },
        { "keyed-draw", [&] { DrawKeyedRows(image.ScanLine(0), image.Stride(), other.ScanLine(0), other.Stride(), Side, Side, 255, 255, 255); } },
        { "tint-mix", [&] { TintMixRows(rows.data(), Side, Side, 40, 200, 90, 128); } },
        { "tint-add", [&] { TintAddRows(rows.data(), Side, Side, 40, 20, 0); } },
        { "ramp", [&] { RampRows(rows.data(), Side, Side, ramp); } },
        { "dissolve", [&] { DissolveRows(rows.data(), Side, Side, 12345u, Side, 0, 128, 150, 0xFF8000); } },
        { "not-white-flags", [&] { for (int y = 0; y < Side; ++y) NotWhiteFlags(image.ScanLine(y), Side, flags.data()); } },
    };
    for (const auto& [name, run] : kernels) {
        std::vector<double> times;
        for (int i = 0; i < 15; ++i) {
            MakeSprite(image, Sample, Side);
            FillPixelArray(rows, image);
            const Clock::time_point start = Clock::now();
            run();
            times.push_back(MsSince(start));
        }
        std::printf("kernel\t%d\t%s\t%.3f\n", Side, name, Median(times));
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() >= 2 && arguments[0] == "--target") {
        const std::vector<std::int64_t> targets = KernelTargets();
        const auto named = std::find_if(targets.begin(), targets.end(),
            [&](std::int64_t Target) { return KernelTargetName(Target) == arguments[1]; });
        if (named == targets.end()) {
            std::fprintf(stderr, "tick-times: this CPU runs no target %s\n", arguments[1].c_str());
            return 2;
        }
        UseKernelTarget(*named);
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    const std::filesystem::path assets = KESTRIN_TICK_ASSETS;
    const TSpellbook spellbook(!arguments.empty() ? ReadSpellsFile(arguments[0]) : std::vector<TSpellDefinition> {});
    TBitmap sample, tile;
    sample.LoadFromFile((assets / "player.bmp").string());
    tile.LoadFromFile((assets / "tile.bmp").string());
    TimeKernels(sample);
    for (const TSpellDefinition& spell : spellbook.Spells())
        for (const int side : { 64, 256, 1024 }) {
            const int ticks = side == 1024 ? 15 : 40;
            const TStepTimes times = TimeTicks(spell, sample, tile, side, ticks);
            for (const auto& [step, measured] :
                { std::pair { "spell", &times.Spell }, { "compose", &times.Compose }, { "show", &times.Show } })
                std::printf("%s\t%d\t%s\t%.3f\n", spell.Caption.c_str(), side, step, Median(*measured));
            std::fflush(stdout);
        }
    return 0;
}
