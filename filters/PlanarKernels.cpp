#include "PlanarKernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>

#include <array>

#define KESTRIN_SSSE3 __attribute__((target("ssse3")))

namespace {

using TShuffle = std::array<std::uint8_t, 16>;

// Byte k of a block is channel k mod 3 of pixel k div 3, in vector k div 16.
// Split[c][j] gathers channel c's bytes from vector j into a plane (byte p =
// pixel p); Join[j][c] puts plane c's bytes back into vector j.
struct TShuffles {
    std::array<std::array<TShuffle, 3>, 3> Split {}, Join {};
    TShuffles()
    {
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 16; ++i) {
                    const int k = 3 * i + c; // plane byte i comes from block byte k
                    Split[c][j][i] = k / 16 == j ? std::uint8_t(k % 16) : 0x80;
                    const int m = 16 * j + i; // vector byte i is block byte m
                    Join[j][c][i] = m % 3 == c ? std::uint8_t(m / 3) : 0x80;
                }
    }
};

const TShuffles shuffles;

KESTRIN_SSSE3 inline __m128i Mask(const TShuffle& S) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(S.data())); }

struct TMasks {
    __m128i Split[3][3], Join[3][3];
    KESTRIN_SSSE3 TMasks()
    {
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                Split[a][b] = Mask(shuffles.Split[a][b]);
                Join[a][b] = Mask(shuffles.Join[a][b]);
            }
    }
};

KESTRIN_SSSE3 inline void Split(const std::uint8_t* P, const TMasks& M, __m128i Plane[3])
{
    const __m128i v[3] = { _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 32)) };
    for (int c = 0; c < 3; ++c)
        Plane[c] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v[0], M.Split[c][0]), _mm_shuffle_epi8(v[1], M.Split[c][1])),
            _mm_shuffle_epi8(v[2], M.Split[c][2]));
}

KESTRIN_SSSE3 inline void Join(std::uint8_t* P, const TMasks& M, const __m128i Plane[3])
{
    for (int j = 0; j < 3; ++j) {
        const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(Plane[0], M.Join[j][0]),
                                           _mm_shuffle_epi8(Plane[1], M.Join[j][1])),
            _mm_shuffle_epi8(Plane[2], M.Join[j][2]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(P + 16 * j), v);
    }
}

KESTRIN_SSSE3 inline __m128i KeyPlane(const __m128i Plane[3], TRGBKey Key)
{
    return _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(Plane[0], _mm_set1_epi8(char(Key.B))),
                             _mm_cmpeq_epi8(Plane[1], _mm_set1_epi8(char(Key.G)))),
        _mm_cmpeq_epi8(Plane[2], _mm_set1_epi8(char(Key.R))));
}

} // namespace

bool PlanarKernelsAvailable()
{
    __builtin_cpu_init(); // may run before main, from a static initialiser
    return __builtin_cpu_supports("ssse3");
}

KESTRIN_SSSE3 std::size_t InvertBlocksPlanar(std::uint8_t* Row, std::size_t Bytes, TRGBKey Key)
{
    const TMasks m;
    std::size_t i = 0;
    for (; i + 48 <= Bytes; i += 48) {
        __m128i plane[3];
        Split(Row + i, m, plane);
        const __m128i differs = _mm_xor_si128(KeyPlane(plane, Key), _mm_set1_epi8(-1));
        for (__m128i& p : plane)
            p = _mm_xor_si128(p, differs);
        Join(Row + i, m, plane);
    }
    return i;
}

KESTRIN_SSSE3 std::size_t GreyBlocksPlanar(std::uint8_t* Row, std::size_t Bytes, TRGBKey Key)
{
    const TMasks m;
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), third = _mm_set1_epi16(short(0xAAAB));
    std::size_t i = 0;
    for (; i + 48 <= Bytes; i += 48) {
        __m128i plane[3];
        Split(Row + i, m, plane);
        const __m128i keep = KeyPlane(plane, Key);
        __m128i halves[2];
        for (int h = 0; h < 2; ++h) {
            auto widen = [&](__m128i V) KESTRIN_SSSE3 { return h == 0 ? _mm_unpacklo_epi8(V, zero) : _mm_unpackhi_epi8(V, zero); };
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(widen(plane[0]), widen(plane[1])), _mm_add_epi16(widen(plane[2]), one));
            // (sum + 1) div 3 as a multiply: exact for every sum up to 766.
            halves[h] = _mm_srli_epi16(_mm_mulhi_epu16(sum, third), 1);
        }
        const __m128i grey = _mm_andnot_si128(keep, _mm_packus_epi16(halves[0], halves[1]));
        for (__m128i& p : plane)
            p = _mm_or_si128(_mm_and_si128(keep, p), grey);
        Join(Row + i, m, plane);
    }
    return i;
}

#else
bool PlanarKernelsAvailable() { return false; }
std::size_t InvertBlocksPlanar(std::uint8_t*, std::size_t, TRGBKey) { return 0; }
std::size_t GreyBlocksPlanar(std::uint8_t*, std::size_t, TRGBKey) { return 0; }
#endif
