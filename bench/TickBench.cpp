// The whole animation tick (Button1Click, all five phases) for every spell
// and every look step, and a spell of five look steps, on square sprites of
// three sizes, with the window hidden so that what is measured is the
// tick's own work and not the X server's; and one step back, far into a
// long run.
#include "BmpFile.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit1Playback.h"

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

// The window's form, hidden, in a folder of its own with the sample sprite
// at Side x Side, a plain tile and the look steps' spells, Spell selected
// and its first tick run. Gone with the object.
class TBenchForm {
public:
    TBenchForm(const char* Spell, int Side)
        : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder_.Path());
        WriteFile("player.bmp", Bmp24(Side, Side, SpritePixels(Side)));
        std::filesystem::copy_file(KESTRIN_LOOK_SPELLS, "spells.toml");
        WriteFile("tile.bmp", Bmp24(40, 40, std::vector<TBgrPixel>(1600, { 90, 120, 150 })));
        form_ = std::make_unique<TForm1>();
        Form1 = form_.get();
        form_->DoCreate();
        form_->Timer1->SetEnabled(false);
        CurrentSpell = Spell;
        SpellChanged = true;
        Tick(); // the reload
    }
    ~TBenchForm()
    {
        form_.reset();
        Form1 = nullptr;
        std::filesystem::current_path(previous_);
    }
    void Tick() { form_->Button1Click(form_->Timer1); }
    void Press(unsigned short Key) { form_->FormKeyDown(form_.get(), Key, 0); }
    TForm1& Form() { return *form_; }

private:
    TTempDir folder_;
    std::filesystem::path previous_;
    std::unique_ptr<TForm1> form_;
};

void BM_Tick(benchmark::State& State, const char* Spell, int Side)
{
    TBenchForm form(Spell, Side);
    for (auto _ : State)
        form.Tick();
}

// One Left after Ticks ticks of Spell, and the checkpoints' memory: each
// iteration steps back one tick more, so that every distance from the
// checkpoints is met.
void BM_StepBack(benchmark::State& State, const char* Spell, int Side, int Ticks)
{
    TBenchForm form(Spell, Side);
    for (int tick = 1; tick < Ticks; ++tick)
        form.Tick();
    form.Press(VK_SPACE);
    for (auto _ : State) {
        form.Press(VK_LEFT);
        StepBackNow(form.Form());
    }
    State.counters["checkpoints"] = double(Checkpoints.Count());
    State.counters["checkpoint_MiB"] = double(Checkpoints.Bytes()) / double(1 << 20);
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication application(argc, argv);
    // The look steps' spells are those of tests/support/look-spells.toml.
    for (const char* spell :
        { "Shield", "HolyFire", "Stone", "Strength", "Healing", "Tint", "Ramp", "Outline", "Dissolve", "Blink", "FiveSteps",
            "Swap", "ThickOutline", "InnerOutline", "Shadow", "Shake", "Hue" })
        for (int side : { 64, 256, 1024 })
            benchmark::RegisterBenchmark(("BM_Tick/" + std::string(spell) + "/" + std::to_string(side)).c_str(),
                [spell, side](benchmark::State& State) { BM_Tick(State, spell, side); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
    for (const auto& [side, ticks] : { std::pair { 256, 1000 }, std::pair { 256, 48000 }, std::pair { 1024, 48000 } })
        benchmark::RegisterBenchmark(
            ("BM_StepBack/Healing/" + std::to_string(side) + "/" + std::to_string(ticks)).c_str(),
            [side, ticks](benchmark::State& State) { BM_StepBack(State, "Healing", side, ticks); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(40);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
