// Once the first tick after a selection has run, a tick allocates nothing:
// every global operator new in this test program is counted.
#include "Form1Fixture.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };
} // namespace

void* operator new(std::size_t Size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc(Size ? Size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t Size) { return operator new(Size); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }

namespace {

class TickAllocations : public Form1Fixture, public testing::WithParamInterface<const char*> {};

// Every look step, the five-step spell of the benchmark, and a spell that
// starts over every three ticks.
const char* const Spells = R"(
[[spell]]
name = "Tint"
[[spell.step]]
effect = "tint"
colour = "#ff8000"
amount = [[0, 0.0], [20, 1.0]]
[[spell]]
name = "Ramp"
[[spell.step]]
effect = "ramp"
colours = ["#000000", "#808080", "#ffffff"]
[[spell]]
name = "Outline"
[[spell.step]]
effect = "outline"
colour = "#00ff00"
connect = 8
[[spell]]
name = "Dissolve"
[[spell.step]]
effect = "dissolve"
amount = [[0, 0.0], [20, 1.0]]
edge = "#ff0000"
[[spell]]
name = "Blink"
[[spell.step]]
effect = "blink"
period = 3
[[spell]]
name = "Five Steps"
[[spell.step]]
effect = "tint"
colour = "#ffffff"
amount = 0.5
[[spell.step]]
effect = "ramp"
colours = ["#102030", "#405060", "#8090a0"]
[[spell.step]]
effect = "outline"
colour = "#ffff00"
[[spell.step]]
effect = "dissolve"
amount = 0.3
edge = "#ff4000"
[[spell.step]]
effect = "blink"
period = 4
[[spell]]
name = "Repeat"
ticks = 3
[[spell.step]]
effect = "cycle"
[[spell.step]]
effect = "stir"
channel = "blue"
)";

TEST_P(TickAllocations, NoneAfterTheFirstTick)
{
    CopySampleImages();
    WriteFile("spells.toml", std::vector<std::uint8_t>(Spells, Spells + std::strlen(Spells)));
    Create();
    Form->Timer2Timer(Form.get());
    CurrentSpell = GetParam();
    SpellChanged = true;
    Tick(2); // the reload, then one tick with everything warm
    allocations = 0;
    counting = true;
    Tick(10);
    counting = false;
    EXPECT_EQ(allocations.load(), 0) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Spells, TickAllocations,
    testing::Values("", "Shield", "HolyFire", "Stone", "Strength", "Healing", "Tint", "Ramp", "Outline", "Dissolve",
        "Blink", "Five Steps", "Repeat"));

} // namespace
