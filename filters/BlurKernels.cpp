#include "BlurKernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#define KESTRIN_AVX2 __attribute__((target("avx2")))

namespace {

// Sixteen-bit sums 3a + 2b + c of the low or high eight bytes of each lane, divided by 6.
KESTRIN_AVX2 inline __m256i BlurHalf(__m256i Pairs, __m256i Third)
{
    const __m256i weights = _mm256_set1_epi16(0x0203); // 3 for the byte itself, 2 for the one 3 on
    const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(Pairs, weights), Third);
    // Exact for every sum up to 1530: the multiply overshoots s / 6 by under 0.002.
    return _mm256_srli_epi16(_mm256_mulhi_epu16(sum, _mm256_set1_epi16(short(0xAAAB))), 2);
}

} // namespace

// The next chunk is loaded before this one is stored, so every byte reads
// its right-hand neighbours as they were.
KESTRIN_AVX2 std::size_t BlurRowWide(std::uint8_t* Row, std::size_t First, std::size_t End)
{
    const std::size_t rowEnd = End + 6; // one past the last byte read
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = First;
    if (i + 64 > rowEnd)
        return i;
    __m256i current = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row + i));
    for (; i + 64 <= rowEnd; i += 32) {
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row + i + 32));
        // The high lane of this chunk and the low lane of the next: the byte
        // shifts work lane by lane, and take their bytes from here.
        const __m256i across = _mm256_permute2x128_si256(current, next, 0x21);
        const __m256i threeOn = _mm256_alignr_epi8(across, current, 3), sixOn = _mm256_alignr_epi8(across, current, 6);
        const __m256i low = BlurHalf(_mm256_unpacklo_epi8(current, threeOn), _mm256_unpacklo_epi8(sixOn, zero));
        const __m256i high = BlurHalf(_mm256_unpackhi_epi8(current, threeOn), _mm256_unpackhi_epi8(sixOn, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Row + i), _mm256_packus_epi16(low, high));
        current = next;
    }
    return i;
}

#else
std::size_t BlurRowWide(std::uint8_t*, std::size_t First, std::size_t) { return First; }
#endif
