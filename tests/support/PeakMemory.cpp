/*
 * Replaces the global operator new and delete so that the bytes held through them can be counted.
 * Every form of new ends in Allocate and every form of delete in Free, which keep a running total
 * and its highest value in shared atomics. ResetPeakMemory goes before the work to be measured and
 * PeakBytes after it.
 */
#include "PeakMemory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// held sums the sizes asked for, without the headers; limit applies to one request, not to the
// total.
std::atomic<std::size_t> held { 0 }, base { 0 }, peak { 0 }, limit { 0 };

// Each block carries its size in front, at the widest alignment asked for.
constexpr std::size_t Header = 64;

void* Allocate(std::size_t Size)
{
    void* block = nullptr;
    if ((limit != 0 && Size > limit) || posix_memalign(&block, Header, Size + Header) != 0)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = Size;
    // Another thread may raise peak in between: a failed exchange reloads seen, and the loop ends
    // once peak is at least now.
    const std::size_t now = held += Size;
    std::size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return static_cast<char*>(block) + Header;
}

void Free(void* P) noexcept
{
    if (!P)
        return;
    // The size lies at the true start of the block, and must be read before the block is freed.
    void* block = static_cast<char*>(P) - Header;
    held -= *static_cast<std::size_t*>(block);
    std::free(block);
}

} // namespace

void ResetPeakMemory()
{
    // If 100 bytes are held here, then 180, then 120, PeakBytes gives 80.
    base = held.load();
    peak = held.load();
}

std::size_t PeakBytes() { return peak.load() - base.load(); }

void SetAllocationLimit(std::size_t Bytes) { limit = Bytes; }

void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
void* operator new(std::size_t Size, std::align_val_t) { return Allocate(Size); }
void* operator new[](std::size_t Size, std::align_val_t) { return Allocate(Size); }
// Turns a failure, the limit's included, into a null pointer.
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(Size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t Size, const std::nothrow_t& Tag) noexcept { return operator new(Size, Tag); }
void operator delete(void* P) noexcept { Free(P); }
void operator delete[](void* P) noexcept { Free(P); }
void operator delete(void* P, std::size_t) noexcept { Free(P); }
void operator delete[](void* P, std::size_t) noexcept { Free(P); }
void operator delete(void* P, std::align_val_t) noexcept { Free(P); }
void operator delete[](void* P, std::align_val_t) noexcept { Free(P); }
void operator delete(void* P, std::size_t, std::align_val_t) noexcept { Free(P); }
void operator delete[](void* P, std::size_t, std::align_val_t) noexcept { Free(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { Free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { Free(P); }
