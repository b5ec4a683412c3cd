// The whole animation tick (Button1Click, all five phases) for every spell
// and every look step, and a spell of five look steps, on square sprites of
// three sizes, with the window hidden so that what is measured is the
// tick's own work and not the X server's.
#include "BmpFile.h"
#include "TApplication.h"
#include "Unit1.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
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

void BM_Tick(benchmark::State& State, const char* Spell, int Side)
{
    TTempDir folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    WriteFile("player.bmp", Bmp24(Side, Side, SpritePixels(Side)));
    std::filesystem::copy_file(KESTRIN_LOOK_SPELLS, "spells.toml");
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
    // The look steps' spells are those of tests/support/look-spells.toml.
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
