#include "MaskKernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <algorithm>
#include <array>

#define KESTRIN_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace {

constexpr int ChunkPixels = 21; // the whole pixels in a 64-byte vector
constexpr std::size_t ChunkBytes = 3 * ChunkPixels;

constexpr std::uint64_t LowBits(std::size_t Count) { return Count >= 64 ? ~0ull : (1ull << Count) - 1; }

constexpr std::uint64_t PixelStarts = [] {
    std::uint64_t bits = 0;
    for (int p = 0; p < ChunkPixels; ++p)
        bits |= 1ull << (3 * p);
    return bits;
}();

// The bytes of the chunk's pixels that are not wholly equal to the key, from
// the bytes that are: a pixel is kept when bits p, p + 1 and p + 2 of Equal
// are all set, p its start. Byte 63, the next chunk's, never changes.
inline std::uint64_t ChangedPixels(std::uint64_t Equal)
{
    const std::uint64_t starts = Equal & (Equal >> 1) & (Equal >> 2) & PixelStarts;
    return ~(starts | (starts << 1) | (starts << 2)) & LowBits(ChunkBytes);
}

using TIndex = std::array<std::uint8_t, 64>;

// Permute indexes: for word j of the result, the bytes of pixel j (blue and
// green, or red), and for byte 3k + c of the result, the low byte of word k.
struct TIndexes {
    TIndex BlueGreen {}, Red {}, Spread {};
    constexpr TIndexes()
    {
        for (int j = 0; j < ChunkPixels; ++j) {
            BlueGreen[2 * j] = std::uint8_t(3 * j);
            BlueGreen[2 * j + 1] = std::uint8_t(3 * j + 1);
            Red[2 * j] = std::uint8_t(3 * j + 2);
        }
        for (int k = 0; k < ChunkPixels; ++k)
            for (int c = 0; c < 3; ++c)
                Spread[3 * k + c] = std::uint8_t(2 * k);
    }
};

constexpr TIndexes indexes;

KESTRIN_AVX512 inline __m512i Load(const TIndex& Bytes) { return _mm512_loadu_si512(Bytes.data()); }

// A byte permute through the zero-masking form: the plain one starts from an
// "undefined" vector, which GCC 12 reports as used uninitialised.
KESTRIN_AVX512 inline __m512i Permute(__m512i Index, __m512i Bytes, std::uint64_t Kept = ~0ull)
{
    return _mm512_maskz_permutexvar_epi8(Kept, Index, Bytes);
}

KESTRIN_AVX512 inline __m512i KeyPattern(TRGBKey Key)
{
    alignas(64) std::uint8_t pattern[64];
    for (int i = 0; i < 64; ++i)
        pattern[i] = i % 3 == 0 ? Key.B : i % 3 == 1 ? Key.G : Key.R;
    return _mm512_load_si512(pattern);
}

// A chunk's new bytes, to be written where Changed is set.
struct TChunkResult {
    __m512i Bytes;
    std::uint64_t Changed;
};

// The complement of the pixels of V that differ from the key.
KESTRIN_AVX512 inline TChunkResult InvertChunk(__m512i V, __m512i Key)
{
    return { _mm512_ternarylogic_epi64(V, V, V, 0x55), ChangedPixels(_mm512_cmpeq_epi8_mask(V, Key)) };
}

struct TGreyConstants {
    __m512i BlueGreen, Red, Spread, Ones, One, Third;
    KESTRIN_AVX512 TGreyConstants()
        : BlueGreen(Load(indexes.BlueGreen))
        , Red(Load(indexes.Red))
        , Spread(Load(indexes.Spread))
        , Ones(_mm512_set1_epi8(1))
        , One(_mm512_set1_epi16(1))
        , Third(_mm512_set1_epi16(short(0xAAAB)))
    {
    }
};

// The grey of the pixels of V that differ from the key.
KESTRIN_AVX512 inline TChunkResult GreyChunk(__m512i V, __m512i Key, const TGreyConstants& C)
{
    // Per pixel, in 16 bits: blue + green by a multiply-add of the pair, then red and 1.
    const __m512i blueGreen = _mm512_maddubs_epi16(Permute(C.BlueGreen, V), C.Ones);
    const __m512i red = Permute(C.Red, V, 0x5555555555555555ull);
    const __m512i sum = _mm512_add_epi16(_mm512_add_epi16(blueGreen, red), C.One);
    // (sum + 1) div 3 as a multiply: exact for every sum up to 766.
    const __m512i grey = _mm512_srli_epi16(_mm512_mulhi_epu16(sum, C.Third), 1);
    return { Permute(C.Spread, grey), ChangedPixels(_mm512_cmpeq_epi8_mask(V, Key)) };
}

// Permute indexes for the bytes 3 and 6 on from a chunk and the next one.
constexpr TIndex BytesOn(int Shift)
{
    TIndex index {};
    for (int i = 0; i < 64; ++i)
        index[std::size_t(i)] = std::uint8_t(i + Shift);
    return index;
}

struct TBlurConstants {
    __m512i Weights, Sixth, Zero, ThreeOn, SixOn;
    KESTRIN_AVX512 TBlurConstants()
        : Weights(_mm512_set1_epi16(0x0203)) // 3 for the byte itself, 2 for the one 3 to its right
        , Sixth(_mm512_set1_epi16(short(0xAAAB)))
        , Zero(_mm512_setzero_si512())
        , ThreeOn(Load(BytesOn(3)))
        , SixOn(Load(BytesOn(6)))
    {
    }
};

// Sixteen-bit sums 3a + 2b + c of the low or high eight bytes of each lane, divided by 6.
KESTRIN_AVX512 inline __m512i BlurHalf(__m512i Pairs, __m512i Third, const TBlurConstants& C)
{
    const __m512i sum = _mm512_add_epi16(_mm512_maddubs_epi16(Pairs, C.Weights), Third);
    // Exact for every sum up to 1530: the multiply overshoots s / 6 by under 0.002.
    return _mm512_srli_epi16(_mm512_mulhi_epu16(sum, C.Sixth), 2);
}

// The blur of 64 bytes A, from B and C, the 64 bytes 3 and 6 on from A.
KESTRIN_AVX512 inline __m512i Blurred(__m512i A, __m512i B, __m512i C, const TBlurConstants& K)
{
    const __m512i low = BlurHalf(_mm512_unpacklo_epi8(A, B), _mm512_unpacklo_epi8(C, K.Zero), K);
    const __m512i high = BlurHalf(_mm512_unpackhi_epi8(A, B), _mm512_unpackhi_epi8(C, K.Zero), K);
    return _mm512_packus_epi16(low, high);
}

// Runs Chunk over a row in steps of 21 pixels, each loaded before the one in
// front of it is stored. The store of a whole chunk is a full vector, the
// changed bytes blended into the loaded ones: its last byte is the first of
// the next chunk, written back as it was loaded, then by that chunk's own
// store where it changes. A masked store would write only what changes, but
// is many times slower once the row is out of the cache, so only the row's
// last chunk uses one (a full store there would leave the row).
template <class TChunk>
KESTRIN_AVX512 inline void ForEachChunk(std::uint8_t* Row, std::size_t Bytes, TChunk Chunk)
{
    auto storeWhole = [&](std::uint8_t* P, __m512i V) KESTRIN_AVX512 {
        const TChunkResult r = Chunk(V);
        _mm512_storeu_si512(P, _mm512_mask_blend_epi8(r.Changed, V, r.Bytes));
    };
    auto storeMasked = [&](std::uint8_t* P, __m512i V, __mmask64 Inside) KESTRIN_AVX512 {
        const TChunkResult r = Chunk(V);
        _mm512_mask_storeu_epi8(P, r.Changed & Inside, r.Bytes);
    };
    auto load = [&](std::size_t At) KESTRIN_AVX512 {
        return _mm512_maskz_loadu_epi8(LowBits(std::min<std::size_t>(64, Bytes - At)), Row + At);
    };
    std::size_t i = 0;
    __m512i v = load(0);
    // While the next chunk and the byte after it are inside the row, it loads whole.
    for (; i + ChunkBytes + 64 <= Bytes; i += ChunkBytes) {
        const __m512i next = _mm512_loadu_si512(Row + i + ChunkBytes);
        storeWhole(Row + i, v);
        v = next;
    }
    for (; i + ChunkBytes < Bytes; i += ChunkBytes) { // the next chunk starts inside the row
        const __m512i next = load(i + ChunkBytes);
        storeWhole(Row + i, v);
        v = next;
    }
    storeMasked(Row + i, v, LowBits(Bytes - i));
}

} // namespace

bool MaskKernelsAvailable()
{
    __builtin_cpu_init(); // may run before main, from a static initialiser
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512vbmi");
}

KESTRIN_AVX512 std::size_t InvertRowMasked(std::uint8_t* Row, std::size_t Bytes, TRGBKey Key)
{
    const __m512i key = KeyPattern(Key);
    ForEachChunk(Row, Bytes, [&](__m512i V) KESTRIN_AVX512 { return InvertChunk(V, key); });
    return Bytes;
}

KESTRIN_AVX512 std::size_t GreyRowMasked(std::uint8_t* Row, std::size_t Bytes, TRGBKey Key)
{
    const __m512i key = KeyPattern(Key);
    const TGreyConstants c;
    ForEachChunk(Row, Bytes, [&](__m512i V) KESTRIN_AVX512 { return GreyChunk(V, key, c); });
    return Bytes;
}

// Each chunk is loaded once; the bytes 3 and 6 on are picked from it and the
// next one by byte permutes (three loads a chunk straight from memory run at
// half the speed once the image is out of the cache). The next chunk is
// loaded before this one is stored, so every byte reads its right-hand
// neighbours as they were.
KESTRIN_AVX512 std::size_t BlurRowMasked(std::uint8_t* Row, std::size_t First, std::size_t End)
{
    const TBlurConstants k;
    const std::size_t rowEnd = End + 6; // one past the last byte read
    std::size_t i = First;
    if (i + 128 <= rowEnd) {
        __m512i current = _mm512_loadu_si512(Row + i);
        for (; i + 128 <= rowEnd; i += 64) {
            const __m512i next = _mm512_loadu_si512(Row + i + 64);
            const __m512i threeOn = _mm512_permutex2var_epi8(current, k.ThreeOn, next),
                          sixOn = _mm512_permutex2var_epi8(current, k.SixOn, next);
            _mm512_storeu_si512(Row + i, Blurred(current, threeOn, sixOn, k));
            current = next;
        }
    }
    for (; i < End; i += 64) { // the last chunk or two, from shifted loads
        const __mmask64 inside = LowBits(std::min<std::size_t>(64, End - i));
        const std::uint8_t* p = Row + i;
        _mm512_mask_storeu_epi8(Row + i, inside,
            Blurred(_mm512_maskz_loadu_epi8(inside, p), _mm512_maskz_loadu_epi8(inside, p + 3),
                _mm512_maskz_loadu_epi8(inside, p + 6), k));
    }
    return End;
}

#else
bool MaskKernelsAvailable() { return false; }
std::size_t InvertRowMasked(std::uint8_t*, std::size_t, TRGBKey) { return 0; }
std::size_t GreyRowMasked(std::uint8_t*, std::size_t, TRGBKey) { return 0; }
std::size_t BlurRowMasked(std::uint8_t*, std::size_t First, std::size_t) { return First; }
#endif
