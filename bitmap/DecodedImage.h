#pragma once
// What every image decoder produces: 24-bit pixels, rows top first, each row
// padded to a multiple of four bytes (Stride), pixel x at bytes 3x, 3x + 1,
// 3x + 2 as blue, green, red, and PixelSlack bytes after the last row.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// Pixel memory starts on a 64-byte boundary, the widest vector the pixel
// kernels store: rows whose stride is a multiple of it are all aligned.
template <class T>
struct TPixelAllocator {
    using value_type = T;
    static constexpr std::align_val_t Alignment { 64 };
    TPixelAllocator() = default;
    template <class U>
    TPixelAllocator(const TPixelAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t Count) { return static_cast<T*>(::operator new(Count * sizeof(T), Alignment)); }
    void deallocate(T* P, std::size_t) noexcept { ::operator delete(P, Alignment); }
    template <class U>
    bool operator==(const TPixelAllocator<U>&) const noexcept
    {
        return true;
    }
};

using TPixelBuffer = std::vector<std::uint8_t, TPixelAllocator<std::uint8_t>>;

// Bytes after the last row that the vector kernels may read (but never
// write): a kernel loads whole vectors, so the last pixels of a row take in
// bytes past it, which for the last row lie here.
constexpr std::size_t PixelSlack = 1024;

// The size of the pixel memory of Height rows of Stride bytes.
constexpr std::size_t PixelBytes(std::size_t Stride, std::size_t Height) { return Stride * Height + PixelSlack; }

struct TDecodedImage {
    int Width = 0;
    int Height = 0;
    std::size_t Stride = 0;
    TPixelBuffer Pixels;
};

// The largest image accepted, in pixels per side and, by default, in all.
// A caller may pass a smaller pixel budget (the fuzzer does).
constexpr int MaxImageSide = 32768;
constexpr std::int64_t MaxImagePixels = std::int64_t(1) << 28;

std::size_t RowStride24(int Width);
