#pragma once
// Helpers for 24-bit rows in SSE2 vectors, 16 pixels (48 bytes, three
// vectors) at a time. Within such a block every pixel is whole, so the
// per-pixel windows never need bytes from another block. Byte i of a block
// is channel (i mod 3) of pixel i div 3: blue, green, red.

// Row kernels are built for plain x86-64 and for AVX2; the loader picks the
// one the CPU runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define KESTRIN_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KESTRIN_VECTOR_CLONES
#endif

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

namespace PixelBlocks {

struct TBlock {
    __m128i V[3];
};

// Result byte i is In byte i + Shift (zero past the end), Shift 1 or 2.
template <int Shift>
inline TBlock ShiftDown(const TBlock& In)
{
    return { { _mm_or_si128(_mm_srli_si128(In.V[0], Shift), _mm_slli_si128(In.V[1], 16 - Shift)),
        _mm_or_si128(_mm_srli_si128(In.V[1], Shift), _mm_slli_si128(In.V[2], 16 - Shift)),
        _mm_srli_si128(In.V[2], Shift) } };
}

// Result byte i is In byte i - Shift (zero before the start).
template <int Shift>
inline TBlock ShiftUp(const TBlock& In)
{
    return { { _mm_slli_si128(In.V[0], Shift),
        _mm_or_si128(_mm_slli_si128(In.V[1], Shift), _mm_srli_si128(In.V[0], 16 - Shift)),
        _mm_or_si128(_mm_slli_si128(In.V[2], Shift), _mm_srli_si128(In.V[1], 16 - Shift)) } };
}

struct TBlockConstants {
    TBlock Key, Start;

    TBlockConstants(std::uint8_t Blue, std::uint8_t Green, std::uint8_t Red)
    {
        alignas(16) std::uint8_t key[48], start[48];
        for (int i = 0; i < 48; ++i) {
            key[i] = i % 3 == 0 ? Blue : i % 3 == 1 ? Green : Red;
            start[i] = i % 3 == 0 ? 0xFF : 0;
        }
        for (int j = 0; j < 3; ++j) {
            Key.V[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(key + 16 * j));
            Start.V[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(start + 16 * j));
        }
    }
};

inline TBlock Load(const std::uint8_t* P)
{
    return { { _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 32)) } };
}

inline void Store(std::uint8_t* P, const TBlock& B)
{
    for (int j = 0; j < 3; ++j)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(P + 16 * j), B.V[j]);
}

// A value held at each pixel's first byte, copied to all three of its bytes.
inline TBlock SpreadFromStarts(const TBlock& AtStarts)
{
    const TBlock one = ShiftUp<1>(AtStarts), two = ShiftUp<2>(AtStarts);
    TBlock out;
    for (int j = 0; j < 3; ++j)
        out.V[j] = _mm_or_si128(AtStarts.V[j], _mm_or_si128(one.V[j], two.V[j]));
    return out;
}

// 0xFF in all three bytes of each pixel equal to the key, 0 elsewhere.
inline TBlock KeyMatches(const TBlock& Pixels, const TBlockConstants& C)
{
    TBlock equal;
    for (int j = 0; j < 3; ++j)
        equal.V[j] = _mm_cmpeq_epi8(Pixels.V[j], C.Key.V[j]);
    const TBlock one = ShiftDown<1>(equal), two = ShiftDown<2>(equal);
    TBlock atStarts;
    for (int j = 0; j < 3; ++j)
        atStarts.V[j] = _mm_and_si128(_mm_and_si128(equal.V[j], C.Start.V[j]), _mm_and_si128(one.V[j], two.V[j]));
    return SpreadFromStarts(atStarts);
}

} // namespace PixelBlocks
#endif
