/*
 * Inverts or greys the packed 24-bit pixels of a row in place, leaving pixels that equal the key
 * colour as they were. Each kernel loads its shuffle masks once, then for each 48-byte block
 * splits the pixels into three planes, derives a key mask, changes the planes under that mask and
 * joins them back. The wide kernels do two blocks a step and hand what is left to the narrow ones.
 * The returned count covers whole blocks only, so a tail below 48 bytes stays untouched. Without
 * x86-64 and a GNU-style compiler, the kernels do nothing and return 0.
 */
#include "PlanarKernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <array>

// The attribute lets single functions use these instructions while the rest is built for the
// baseline CPU. The matching availability function must have returned true before a kernel is
// called, or the CPU meets an illegal instruction.
#define KESTRIN_SSSE3 __attribute__((target("ssse3")))
#define KESTRIN_AVX2 __attribute__((target("avx2")))

namespace {

using TShuffle = std::array<std::uint8_t, 16>;

// Byte k of a block is channel k mod 3 of pixel k div 3, in vector k div 16.
// Split[c][j] gathers channel c's bytes from vector j into a plane (byte p =
// pixel p); Join[j][c] puts plane c's bytes back into vector j.
struct TShuffles {
    // An entry of 0x80 makes the byte shuffle write 0, so three shuffled vectors can simply be
    // ORed: for each output byte just one of the three tables has a real index.
    std::array<std::array<TShuffle, 3>, 3> Split {}, Join {};
    TShuffles()
    {
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 16; ++i) {
                    const int k = 3 * i + c; // plane byte i comes from block byte k
                    // For example green (c = 1) of pixel 5 is block byte 16, so Split[1][1][5] is
                    // 0, while Split[1][0][5] and Split[1][2][5] are 0x80.
                    Split[c][j][i] = k / 16 == j ? std::uint8_t(k % 16) : 0x80;
                    const int m = 16 * j + i; // vector byte i is block byte m
                    // The way back for the same byte: j = 1, i = 0 gives m = 16, which is channel
                    // 1 of pixel 5, so Join[1][1][0] is 5.
                    Join[j][c][i] = m % 3 == c ? std::uint8_t(m / 3) : 0x80;
                }
    }
};

// Built by plain integer code, as this constructor runs on CPUs without SSSE3 too; the vector
// forms are made inside the kernels.
const TShuffles shuffles;

// The load is unaligned because a std::array of bytes promises no 16-byte alignment.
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

// Reads exactly 48 bytes at P, with no alignment needed. The planes are separate from the row, so
// Join may then write over the same 48 bytes.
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

// Gives 0xFF for each pixel whose three channels all match Key and 0 for the others. Plane 0 is
// compared with B because blue comes first in memory.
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
        // Flipping the key mask gives 0xFF where a pixel is to be inverted and 0 where it is kept,
        // so one XOR does both: 10 becomes 245, or stays 10 in a key pixel.
        const __m128i differs = _mm_xor_si128(KeyPlane(plane, Key), _mm_set1_epi8(-1));
        for (__m128i& p : plane)
            p = _mm_xor_si128(p, differs);
        Join(Row + i, m, plane);
    }
    // With Bytes = 100 two blocks are done and 96 is returned; below 48 the result is 0.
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
            // The sum of three channels can reach 765, so bytes are widened to 16 bits first,
            // pixels 0 to 7 and then 8 to 15. The lambda needs its own target attribute, since it
            // does not take the enclosing function's.
            auto widen = [&](__m128i V) KESTRIN_SSSE3 { return h == 0 ? _mm_unpacklo_epi8(V, zero) : _mm_unpackhi_epi8(V, zero); };
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(widen(plane[0]), widen(plane[1])), _mm_add_epi16(widen(plane[2]), one));
            // (sum + 1) div 3 as a multiply: exact for every sum up to 766.
            halves[h] = _mm_srli_epi16(_mm_mulhi_epu16(sum, third), 1);
        }
        // The largest quotient is 766 div 3 = 255, so packing never saturates. Grey is cleared at
        // key pixels so that the OR below leaves their old channels intact.
        const __m128i grey = _mm_andnot_si128(keep, _mm_packus_epi16(halves[0], halves[1]));
        for (__m128i& p : plane)
            p = _mm_or_si128(_mm_and_si128(keep, p), grey);
        Join(Row + i, m, plane);
    }
    return i;
}

namespace {
// The same on AVX2: two blocks at once, one in each 128-bit lane. Every
// operation used works lane by lane, so the shuffles are the same.
struct TMasks2 {
    __m256i Split[3][3], Join[3][3];
    KESTRIN_AVX2 TMasks2()
    {
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                // Both lanes get the same 16 indices, as the AVX2 byte shuffle counts from the
                // start of its own lane.
                Split[a][b] = _mm256_broadcastsi128_si256(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles.Split[a][b].data())));
                Join[a][b] = _mm256_broadcastsi128_si256(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles.Join[a][b].data())));
            }
    }
};

// Puts vector J of the first block in the low lane and vector J of the second, 48 bytes on, in the
// high lane: J = 1 takes bytes 16 to 31 and 64 to 79. StorePair must use the same offsets.
KESTRIN_AVX2 inline __m256i LoadPair(const std::uint8_t* P, int J)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16 * J))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 48 + 16 * J)), 1);
}

KESTRIN_AVX2 inline void StorePair(std::uint8_t* P, int J, __m256i V)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(P + 16 * J), _mm256_castsi256_si128(V));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(P + 48 + 16 * J), _mm256_extracti128_si256(V, 1));
}

KESTRIN_AVX2 inline void Split2(const std::uint8_t* P, const TMasks2& M, __m256i Plane[3])
{
    const __m256i v[3] = { LoadPair(P, 0), LoadPair(P, 1), LoadPair(P, 2) };
    for (int c = 0; c < 3; ++c)
        Plane[c] = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(v[0], M.Split[c][0]), _mm256_shuffle_epi8(v[1], M.Split[c][1])),
            _mm256_shuffle_epi8(v[2], M.Split[c][2]));
}

KESTRIN_AVX2 inline void Join2(std::uint8_t* P, const TMasks2& M, const __m256i Plane[3])
{
    for (int j = 0; j < 3; ++j)
        StorePair(P, j,
            _mm256_or_si256(
                _mm256_or_si256(_mm256_shuffle_epi8(Plane[0], M.Join[j][0]), _mm256_shuffle_epi8(Plane[1], M.Join[j][1])),
                _mm256_shuffle_epi8(Plane[2], M.Join[j][2])));
}

KESTRIN_AVX2 inline __m256i KeyPlane2(const __m256i Plane[3], TRGBKey Key)
{
    return _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(Plane[0], _mm256_set1_epi8(char(Key.B))),
                                _mm256_cmpeq_epi8(Plane[1], _mm256_set1_epi8(char(Key.G)))),
        _mm256_cmpeq_epi8(Plane[2], _mm256_set1_epi8(char(Key.R))));
}

} // namespace


// A CPU with AVX2 has SSSE3 as well, so this check also covers the narrow kernels that finish the
// row.
bool WidePlanarKernelsAvailable()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

KESTRIN_AVX2 std::size_t InvertBlocksPlanarWide(std::uint8_t* Row, std::size_t Bytes, TRGBKey Key)
{
    const TMasks2 m;
    std::size_t i = 0;
    for (; i + 96 <= Bytes; i += 96) {
        __m256i plane[3];
        Split2(Row + i, m, plane);
        const __m256i differs = _mm256_xor_si256(KeyPlane2(plane, Key), _mm256_set1_epi8(-1));
        for (__m256i& p : plane)
            p = _mm256_xor_si256(p, differs);
        Join2(Row + i, m, plane);
    }
    // The narrow kernel takes at most one more block. With Bytes = 150, 96 are done here and 48
    // there, so 144 is returned.
    return i + InvertBlocksPlanar(Row + i, Bytes - i, Key);
}

KESTRIN_AVX2 std::size_t GreyBlocksPlanarWide(std::uint8_t* Row, std::size_t Bytes, TRGBKey Key)
{
    const TMasks2 m;
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi16(1),
                  third = _mm256_set1_epi16(short(0xAAAB));
    std::size_t i = 0;
    for (; i + 96 <= Bytes; i += 96) {
        __m256i plane[3];
        Split2(Row + i, m, plane);
        const __m256i keep = KeyPlane2(plane, Key);
        // Unpacking works within each lane, so low holds pixels 0 to 7 of both blocks and high
        // pixels 8 to 15. The pack below also works by lane and restores the pixel order without a
        // permute.
        const __m256i low = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_unpacklo_epi8(plane[0], zero), _mm256_unpacklo_epi8(plane[1], zero)),
            _mm256_add_epi16(_mm256_unpacklo_epi8(plane[2], zero), one));
        const __m256i high = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_unpackhi_epi8(plane[0], zero), _mm256_unpackhi_epi8(plane[1], zero)),
            _mm256_add_epi16(_mm256_unpackhi_epi8(plane[2], zero), one));
        const __m256i grey = _mm256_andnot_si256(keep,
            _mm256_packus_epi16(_mm256_srli_epi16(_mm256_mulhi_epu16(low, third), 1),
                _mm256_srli_epi16(_mm256_mulhi_epu16(high, third), 1)));
        for (__m256i& p : plane)
            p = _mm256_or_si256(_mm256_and_si256(keep, p), grey);
        Join2(Row + i, m, plane);
    }
    return i + GreyBlocksPlanar(Row + i, Bytes - i, Key);
}

#else
// A return of 0 leaves the whole row to the caller.
bool WidePlanarKernelsAvailable() { return false; }
std::size_t InvertBlocksPlanarWide(std::uint8_t*, std::size_t, TRGBKey) { return 0; }
std::size_t GreyBlocksPlanarWide(std::uint8_t*, std::size_t, TRGBKey) { return 0; }
bool PlanarKernelsAvailable() { return false; }
std::size_t InvertBlocksPlanar(std::uint8_t*, std::size_t, TRGBKey) { return 0; }
std::size_t GreyBlocksPlanar(std::uint8_t*, std::size_t, TRGBKey) { return 0; }
#endif
