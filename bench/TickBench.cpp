// The whole animation tick (Button1Click, all five phases) for every spell
// and every look step, and a spell of five look steps, on square sprites of
// three sizes, with the window hidden so that what is measured is the
// tick's own work and not the X server's; a tick of a 16-frame character;
// and one step back, far into a long run, and in a run of a large
// character.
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

// The window's form, hidden, in a folder of its own with the sample sprite
// at Side x Side, a plain tile and the look steps' spells, Spell selected
// and its first tick run. Gone with the object.
class TBenchForm {
public:
    // Frames > 1: a character of that many Side x Side frames, as a sheet
    // of 4 a row, each frame the sprite a little shifted.
    TBenchForm(const char* Spell, int Side, int Frames = 1)
        : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder_.Path());
        if (Frames == 1) {
            WriteFile("player.bmp", Bmp24(Side, Side, SpritePixels(Side)));
        } else {
            const std::vector<TBgrPixel> sprite = SpritePixels(Side);
            const int columns = 4, rows = (Frames + columns - 1) / columns;
            std::vector<TBgrPixel> sheet(std::size_t(columns * Side) * std::size_t(rows * Side), { 255, 255, 255 });
            for (int f = 0; f < Frames; ++f)
                for (int y = 0; y < Side; ++y)
                    for (int x = 0; x < Side; ++x)
                        sheet[std::size_t(f / columns * Side + y) * std::size_t(columns * Side)
                            + std::size_t(f % columns * Side + x)]
                            = sprite[std::size_t(y) * std::size_t(Side) + std::size_t((x + f) % Side)];
            WriteFile("player.bmp", Bmp24(columns * Side, rows * Side, sheet));
            CharacterOptions = { Side, Side, 100 };
        }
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
        CharacterOptions = {};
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

// A tick of a character of Frames frames: every frame's build-up, the
// shown frame's look and the frame; "of_75ms" is its share of the period.
void BM_CharacterTick(benchmark::State& State, const char* Spell, int Side, int Frames)
{
    TBenchForm form(Spell, Side, Frames);
    for (auto _ : State)
        form.Tick();
    State.counters["of_75ms"] = benchmark::Counter(double(State.iterations()) * 0.075,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One Left after Ticks ticks of Spell, and the checkpoints' memory: each
// iteration steps back one tick more, so that every distance from the
// checkpoints is met.
void BM_StepBack(benchmark::State& State, const char* Spell, int Side, int Ticks, int Frames = 1)
{
    TBenchForm form(Spell, Side, Frames);
    for (int tick = 1; tick < Ticks; ++tick)
        form.Tick();
    form.Press(VK_SPACE);
    for (auto _ : State) {
        form.Press(VK_LEFT);
        StepBackNow(form.Form());
    }
    State.counters["checkpoints"] = double(form.Form().State.Checkpoints.Count());
    State.counters["checkpoint_MiB"] = double(form.Form().State.Checkpoints.Bytes()) / double(1 << 20);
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
    benchmark::RegisterBenchmark("BM_CharacterTick/Healing/128/16",
        [](benchmark::State& State) { BM_CharacterTick(State, "Healing", 128, 16); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
    for (const auto& [side, ticks] : { std::pair { 256, 1000 }, std::pair { 256, 48000 }, std::pair { 1024, 48000 } })
        benchmark::RegisterBenchmark(
            ("BM_StepBack/Healing/" + std::to_string(side) + "/" + std::to_string(ticks)).c_str(),
            [side, ticks](benchmark::State& State) { BM_StepBack(State, "Healing", side, ticks); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(40);
    // A large character: 256 frames of 512 x 512. Under Shield each frame
    // runs alone, so the checkpoints hold no frame's copy and a step back
    // builds up only the frames it shows, far into a run too; under
    // Healing, which stirs, every frame's copy is in each checkpoint, and
    // the checkpoints keep within their budget.
    for (const auto& [spell, ticks] : { std::pair { "Shield", 24 }, std::pair { "Shield", 2000 }, std::pair { "Healing", 24 } })
        benchmark::RegisterBenchmark(("BM_StepBack/" + std::string(spell) + "/512/" + std::to_string(ticks) + "/256").c_str(),
            [spell, ticks](benchmark::State& State) { BM_StepBack(State, spell, 512, ticks, 256); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(std::string(spell) == "Healing" ? 2 : 20);
    for (const char* spell : { "Shield", "Healing" })
        benchmark::RegisterBenchmark(("BM_CharacterTick/" + std::string(spell) + "/512/256").c_str(),
            [spell](benchmark::State& State) { BM_CharacterTick(State, spell, 512, 256); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
