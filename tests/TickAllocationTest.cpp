// Once the first tick after a selection has run, a tick allocates nothing:
// every global operator new in this test program is counted.
#include "Form1Fixture.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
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
// Qt allocates some of its own (its JSON reader) through the nothrow forms,
// which must pair with the deletes below too.
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++allocations;
    return std::malloc(Size ? Size : 1);
}
void* operator new[](std::size_t Size, const std::nothrow_t& Tag) noexcept { return operator new(Size, Tag); }
void operator delete(void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }

namespace {

class TickAllocations : public Form1Fixture, public testing::WithParamInterface<const char*> {};

// The look steps' spells of tests/support/look-spells.toml are there too.
TEST_P(TickAllocations, NoneAfterTheFirstTick)
{
    CopySampleImages();
    std::filesystem::copy_file(KESTRIN_LOOK_SPELLS, "spells.toml");
    Create();
    Form->Timer2Timer(Form.get());
    CurrentSpell = GetParam();
    SpellChanged = true;
    Tick(2); // the reload, then one tick with everything warm
    // A tick that keeps a checkpoint for stepping back makes its storage the
    // first time; no other tick allocates.
    for (int i = 0; i < 10; ++i) {
        allocations = 0;
        counting = true;
        Tick();
        counting = false;
        if (Form->State.TicksShown % TTickCheckpoints::Spacing != 0) {
            EXPECT_EQ(allocations.load(), 0) << GetParam() << ", tick " << Form->State.TicksShown;
        }
    }
    // After the next selection the checkpoints reuse that storage: no tick allocates.
    SpellChanged = true;
    Tick(2);
    allocations = 0;
    counting = true;
    Tick(10);
    counting = false;
    EXPECT_EQ(allocations.load(), 0) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Spells, TickAllocations,
    testing::Values("", "Shield", "HolyFire", "Stone", "Strength", "Healing", "Tint", "Ramp", "Outline", "Dissolve",
        "Blink", "FiveSteps", "HiddenEveryOtherTick", "Repeat", "Swap", "ThickOutline", "InnerOutline", "Shadow", "Shake",
        "Hue"));

} // namespace
