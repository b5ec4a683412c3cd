// The whole animation tick (Button1Click, all five phases) for every spell
// and every look step, and a spell of five look steps, on square sprites of
// three sizes, with the window hidden so that what is measured is the
// tick's own work and not the X server's.
#include "BmpFile.h"
#include "TApplication.h"
#include "Unit1.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// The sample sprite scaled to Side x Side, nearest neighbour: the regions
// and white background of real pixel art, at the size being measured.
std::vector<TBgrPixel> SpritePixels(int Side)
{
    TBitmap sample;
    sample.LoadFromFile(std::string(KESTRIN_ASSETS_DIR) + "/player.bmp");
    std::vector<TBgrPixel> pixels;
    pixels.reserve(std::size_t(Side) * Side);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
            pixels.push_back(PixelAt(sample, x * sample.Width() / Side, y * sample.Height() / Side));
    return pixels;
}

// One spell for each look step, with key-framed amounts where they take
// them, and the five together.
const char* const Spells = R"(
[[spell]]
name = "Tint"
[[spell.step]]
effect = "tint"
colour = "#ff8000"
amount = [[0, 0.2], [1000, 0.8]]
[[spell]]
name = "Ramp"
[[spell.step]]
effect = "ramp"
colours = ["#101018", "#404048", "#808088", "#c0c0c8"]
[[spell]]
name = "Outline"
[[spell.step]]
effect = "outline"
colour = "#ffd040"
connect = 8
[[spell]]
name = "Dissolve"
[[spell.step]]
effect = "dissolve"
amount = [[0, 0.1], [1000, 0.6]]
edge = "#ff7a10"
[[spell]]
name = "Blink"
[[spell.step]]
effect = "blink"
period = 10000
on = 10000
[[spell]]
name = "FiveSteps"
[[spell.step]]
effect = "tint"
colour = "#ffffff"
amount = [[0, 0.2], [1000, 0.8]]
[[spell.step]]
effect = "ramp"
colours = ["#101018", "#404048", "#808088", "#c0c0c8"]
[[spell.step]]
effect = "outline"
colour = "#ffd040"
[[spell.step]]
effect = "dissolve"
amount = 0.3
edge = "#ff7a10"
[[spell.step]]
effect = "blink"
period = 10000
on = 10000
)";

void BM_Tick(benchmark::State& State, const char* Spell, int Side)
{
    TTempDir folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    WriteFile("player.bmp", Bmp24(Side, Side, SpritePixels(Side)));
    WriteFile("spells.toml", std::vector<std::uint8_t>(Spells, Spells + std::strlen(Spells)));
    WriteFile("tile.bmp", Bmp24(40, 40, std::vector<TBgrPixel>(1600, { 90, 120, 150 })));
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->DoCreate();
    form->Timer1->SetEnabled(false);
    CurrentSpell = Spell;
    SpellChanged = true;
    form->Button1Click(form->Timer1); // the reload
    for (auto _ : State)
        form->Button1Click(form->Timer1);
    form.reset();
    Form1 = nullptr;
    std::filesystem::current_path(previous);
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication application(argc, argv);
    // A blink that shows the sprite for all of its period: every measured
    // tick draws it.
    for (const char* spell :
        { "Shield", "HolyFire", "Stone", "Strength", "Healing", "Tint", "Ramp", "Outline", "Dissolve", "Blink", "FiveSteps" })
        for (int side : { 64, 256, 1024 })
            benchmark::RegisterBenchmark(("BM_Tick/" + std::string(spell) + "/" + std::to_string(side)).c_str(),
                [spell, side](benchmark::State& State) { BM_Tick(State, spell, side); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
