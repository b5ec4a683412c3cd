// The pixel kernels write only the bytes they may change: pixels in rows
// whose neighbours lie in memory that faults on a write (a read-only page),
// on every compiled target. Reading there is allowed, as the kernels read
// up to PixelSlack bytes past a row.
#include "DecodedImage.h"
#include "DrawKernels.h"
#include "EveryKernelTarget.h"
#include "FilterKernels.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstring>
#include <random>

namespace {

// Pages of memory, writable until Protect makes a range of whole pages
// read-only. Filled with random bytes.
class TGuardedPages {
public:
    explicit TGuardedPages(std::size_t Pages)
        : size_(Pages * PageSize())
    {
#ifdef _WIN32
        void* memory = ::VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (memory == nullptr)
            throw std::runtime_error("VirtualAlloc failed");
#else
        void* memory = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::runtime_error("mmap failed");
#endif
        base_ = static_cast<std::uint8_t*>(memory);
        std::mt19937 random { unsigned(Pages) };
        for (std::size_t i = 0; i < size_; ++i)
            base_[i] = std::uint8_t(random());
    }
#ifdef _WIN32
    ~TGuardedPages() { ::VirtualFree(base_, 0, MEM_RELEASE); }

    static std::size_t PageSize()
    {
        SYSTEM_INFO info {};
        ::GetSystemInfo(&info);
        return info.dwPageSize;
    }
#else
    ~TGuardedPages() { ::munmap(base_, size_); }

    static std::size_t PageSize() { return std::size_t(::sysconf(_SC_PAGESIZE)); }
#endif
    std::uint8_t* Page(std::size_t Index) const { return base_ + Index * PageSize(); }
    void ReadOnly(std::size_t FirstPage, std::size_t Pages) const
    {
#ifdef _WIN32
        DWORD was = 0;
        ASSERT_TRUE(::VirtualProtect(Page(FirstPage), Pages * PageSize(), PAGE_READONLY, &was));
#else
        ASSERT_EQ(::mprotect(Page(FirstPage), Pages * PageSize(), PROT_READ), 0);
#endif
    }

private:
    std::size_t size_;
    std::uint8_t* base_ = nullptr;
};

std::vector<std::size_t> Widths()
{
    std::vector<std::size_t> widths;
    for (std::size_t w = 4; w <= 140; ++w)
        widths.push_back(w);
    for (std::size_t w : { 255, 256, 257, 517, 1031 })
        widths.push_back(w);
    return widths;
}

void ExpectBlurred(const std::uint8_t* Row, const std::vector<std::uint8_t>& Before, std::size_t Width)
{
    for (std::size_t i = 3; i < 3 * (Width - 2); ++i)
        ASSERT_EQ(Row[i], (3 * Before[i] + 2 * Before[i + 3] + Before[i + 6]) / 6) << "byte " << i << " of " << Width;
}

class KernelsTouchOnlyTheirPixels : public TOnEveryKernelTarget { };

// Three rows without padding; the middle one is blurred, and everything
// from its pixel Width - 2 on (its last two pixels, the last row, the
// slack) is read-only. Then the same row with its pixel 0 on a read-only
// page before it.
TEST_P(KernelsTouchOnlyTheirPixels, Blur)
{
    for (const std::size_t w : Widths()) {
        const std::size_t rowBytes = 3 * w;
        {
            TGuardedPages pages(4 + rowBytes / TGuardedPages::PageSize());
            std::uint8_t* const guard = pages.Page(2 + rowBytes / TGuardedPages::PageSize());
            std::uint8_t* row = guard - 3 * (w - 2);
            const std::vector<std::uint8_t> before(row, row + rowBytes + 6);
            pages.ReadOnly(2 + rowBytes / TGuardedPages::PageSize(), 2);
            BlurRows(&row, 1, w);
            ExpectBlurred(row, before, w);
        }
        {
            TGuardedPages pages(4 + rowBytes / TGuardedPages::PageSize());
            std::uint8_t* row = pages.Page(1) - 3;
            const std::vector<std::uint8_t> before(row, row + rowBytes + 6);
            pages.ReadOnly(0, 1);
            BlurRows(&row, 1, w);
            ExpectBlurred(row, before, w);
        }
    }
}

// Invert, grey and the keyed draw change whole rows: the byte after the
// last pixel starts a read-only page.
TEST_P(KernelsTouchOnlyTheirPixels, InvertGreyAndDraw)
{
    const TRGBKey key { 255, 255, 255 };
    for (const std::size_t w : Widths()) {
        const std::size_t rowBytes = 3 * w, pagesOfRow = rowBytes / TGuardedPages::PageSize() + 1;
        TGuardedPages pages(pagesOfRow + 2);
        std::uint8_t* const guard = pages.Page(pagesOfRow);
        std::uint8_t* row = guard - rowBytes;
        const std::vector<std::uint8_t> before(row, row + rowBytes);
        pages.ReadOnly(pagesOfRow, 2);

        InvertRows(&row, 1, w, key);
        for (std::size_t i = 0; i < rowBytes; i += 3) {
            const bool isKey = before[i] == 255 && before[i + 1] == 255 && before[i + 2] == 255;
            for (std::size_t c = i; c < i + 3; ++c)
                ASSERT_EQ(row[c], isKey ? before[c] : std::uint8_t(~before[c])) << "invert, byte " << c << " of " << w;
        }
        GreyRows(&row, 1, w, key);
        std::vector<std::uint8_t> source(rowBytes + PixelSlack, 7);
        DrawKeyedRows(row, rowBytes, source.data(), rowBytes, w, 1, 255, 255, 255);
        ASSERT_EQ(std::memcmp(row, source.data(), rowBytes), 0) << "draw, " << w;
    }
}

INSTANTIATE_ON_EVERY_KERNEL_TARGET(KernelsTouchOnlyTheirPixels);

} // namespace
