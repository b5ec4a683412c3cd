#include "GraphicFX.h"

#include "BlurKernels.h"
#include "MaskKernels.h"
#include "PixelBlocks.h"
#include "PlanarKernels.h"

#include <algorithm>


PixelArray FilterRows;

// Each filter walks a row as a stream of bytes rather than of 3-byte pixels,
// so that the loops have no pixel structure the compiler cannot vectorise:
// a per-pixel result is computed at the pixel's first byte ("start") and
// then spread to its other two bytes. The kernels are built for plain
// x86-64 and for AVX2; the loader picks the one the CPU runs.

namespace {

// Per-width patterns and scratch rows. They only grow, so once a filter has
// run on an image, later calls on the same size allocate nothing.
struct TRowWork {
    std::vector<std::uint8_t> KeyPattern; // the key's blue, green, red, repeated
    std::vector<std::uint8_t> StartMask; // 0xFF at each pixel's first byte
    std::vector<std::uint8_t> ValueRow; // per-pixel values at starts, two zero bytes in front
    std::vector<std::uint8_t> FlagRow; // per-pixel flags at starts, two zero bytes in front
    std::size_t Bytes = 0;
    TRGBKey Key { 0, 0, 0 };
    bool KeyValid = false;

    void Prepare(std::size_t RowBytes, TRGBKey ForKey)
    {
        if (RowBytes > StartMask.size()) {
            StartMask.resize(RowBytes);
            for (std::size_t i = 0; i < RowBytes; ++i)
                StartMask[i] = i % 3 == 0 ? 0xFF : 0;
            KeyPattern.resize(RowBytes);
            ValueRow.assign(RowBytes + 2, 0);
            FlagRow.assign(RowBytes + 2, 0);
            KeyValid = false;
        }
        if (!KeyValid || ForKey.R != Key.R || ForKey.G != Key.G || ForKey.B != Key.B) {
            for (std::size_t i = 0; i < KeyPattern.size(); i += 3) {
                KeyPattern[i] = ForKey.B;
                if (i + 1 < KeyPattern.size())
                    KeyPattern[i + 1] = ForKey.G;
                if (i + 2 < KeyPattern.size())
                    KeyPattern[i + 2] = ForKey.R;
            }
            Key = ForKey;
            KeyValid = true;
        }
        Bytes = RowBytes;
    }
};

TRowWork rowWork;

// The widest kernels the CPU runs: AVX-512 masks, AVX2 or SSSE3 planes, else plain SSE2.
const TFilterKernels bestKernels = MaskKernelsAvailable() ? TFilterKernels::Best
    : WidePlanarKernelsAvailable()                        ? TFilterKernels::Avx2
    : PlanarKernelsAvailable()                            ? TFilterKernels::Ssse3
                                                          : TFilterKernels::Sse2;

inline std::uint8_t AllBits(bool Condition) { return std::uint8_t(-std::uint8_t(Condition)); }

// Complements every pixel of the row that differs from the key.
KESTRIN_VECTOR_CLONES
void InvertRow(std::uint8_t* __restrict Row, std::size_t Bytes, const std::uint8_t* __restrict Key,
    const std::uint8_t* __restrict Start, std::uint8_t* __restrict Flag)
{
    // Flag[i]: the pixel starting at i differs from the key. The last two
    // bytes start no pixel, and reading past them would leave the row.
    for (std::size_t i = 0; i + 2 < Bytes; ++i) {
        const bool differs = (Row[i] != Key[i]) | (Row[i + 1] != Key[i + 1]) | (Row[i + 2] != Key[i + 2]);
        Flag[i] = AllBits(differs) & Start[i];
    }
    Flag[Bytes - 2] = Flag[Bytes - 1] = 0;
    // Flag[-1] and Flag[-2] are the zero bytes in front.
    for (std::size_t i = 0; i < Bytes; ++i)
        Row[i] ^= std::uint8_t(Flag[i] | Flag[i - 1] | Flag[i - 2]);
}

// Writes (sum + 1) div 3 into all three bytes of every pixel that differs from the key.
KESTRIN_VECTOR_CLONES
void GreyRow(std::uint8_t* __restrict Row, std::size_t Bytes, const std::uint8_t* __restrict Key,
    const std::uint8_t* __restrict Start, std::uint8_t* __restrict Grey, std::uint8_t* __restrict Keep)
{
    for (std::size_t i = 0; i + 2 < Bytes; ++i) {
        const unsigned sum = unsigned(Row[i]) + Row[i + 1] + Row[i + 2];
        const bool matches = (Row[i] == Key[i]) & (Row[i + 1] == Key[i + 1]) & (Row[i + 2] == Key[i + 2]);
        Grey[i] = std::uint8_t((sum + 1) / 3) & Start[i];
        Keep[i] = AllBits(matches) & Start[i];
    }
    Grey[Bytes - 2] = Grey[Bytes - 1] = Keep[Bytes - 2] = Keep[Bytes - 1] = 0;
    for (std::size_t i = 0; i < Bytes; ++i) {
        const std::uint8_t grey = Grey[i] | Grey[i - 1] | Grey[i - 2];
        const std::uint8_t keep = Keep[i] | Keep[i - 1] | Keep[i - 2];
        Row[i] = std::uint8_t((Row[i] & keep) | (grey & ~keep));
    }
}

// Byte i takes in bytes i + 3 and i + 6, which this pass has not written yet:
// reading ahead of the writes keeps every pixel's right-hand neighbours as
// they were before the call, and lets the loop run in vectors.
KESTRIN_VECTOR_CLONES
void BlurRow(std::uint8_t* Row, std::size_t First, std::size_t End)
{
    for (std::size_t i = First; i < End; ++i)
        Row[i] = std::uint8_t((3u * Row[i] + 2u * Row[i + 3] + Row[i + 6]) / 6u);
}

#if defined(__SSE2__)
using namespace PixelBlocks;

KESTRIN_VECTOR_CLONES
std::size_t InvertBlocks(std::uint8_t* Row, std::size_t Bytes, TRGBKey Key)
{
    const TBlockConstants c(Key.B, Key.G, Key.R);
    const __m128i ones = _mm_set1_epi8(-1);
    std::size_t i = 0;
    for (; i + 48 <= Bytes; i += 48) {
        TBlock pixels = Load(Row + i);
        const TBlock keep = KeyMatches(pixels, c);
        for (int j = 0; j < 3; ++j)
            pixels.V[j] = _mm_xor_si128(pixels.V[j], _mm_andnot_si128(keep.V[j], ones));
        Store(Row + i, pixels);
    }
    return i;
}

KESTRIN_VECTOR_CLONES
std::size_t GreyBlocks(std::uint8_t* Row, std::size_t Bytes, TRGBKey Key)
{
    const TBlockConstants c(Key.B, Key.G, Key.R);
    const __m128i zero = _mm_setzero_si128(), one16 = _mm_set1_epi16(1), third = _mm_set1_epi16(short(0xAAAB));
    std::size_t i = 0;
    for (; i + 48 <= Bytes; i += 48) {
        const TBlock pixels = Load(Row + i);
        const TBlock keep = KeyMatches(pixels, c);
        // Sums of each byte and its two right-hand neighbours, in 16 bits;
        // only those at pixel starts are kept.
        const TBlock next = ShiftDown<1>(pixels), after = ShiftDown<2>(pixels);
        TBlock grey;
        for (int j = 0; j < 3; ++j) {
            __m128i halves[2];
            for (int h = 0; h < 2; ++h) {
                auto widen = [&](__m128i V) { return h == 0 ? _mm_unpacklo_epi8(V, zero) : _mm_unpackhi_epi8(V, zero); };
                const __m128i sum = _mm_add_epi16(_mm_add_epi16(widen(pixels.V[j]), widen(next.V[j])),
                    _mm_add_epi16(widen(after.V[j]), one16));
                // (sum + 1) div 3 as a multiply: exact for every sum up to 766.
                halves[h] = _mm_srli_epi16(_mm_mulhi_epu16(sum, third), 1);
            }
            grey.V[j] = _mm_and_si128(_mm_packus_epi16(halves[0], halves[1]), c.Start.V[j]);
        }
        grey = SpreadFromStarts(grey);
        TBlock out;
        for (int j = 0; j < 3; ++j)
            out.V[j] = _mm_or_si128(_mm_and_si128(keep.V[j], pixels.V[j]), _mm_andnot_si128(keep.V[j], grey.V[j]));
        Store(Row + i, out);
    }
    return i;
}
#else
std::size_t InvertBlocks(std::uint8_t*, std::size_t, TRGBKey) { return 0; }
std::size_t GreyBlocks(std::uint8_t*, std::size_t, TRGBKey) { return 0; }
#endif

} // namespace

namespace {

// Each does whole blocks of a row (or all of it) and returns how many bytes
// it did; the byte-stream loops take the rest.
using TBlockKernel = std::size_t (*)(std::uint8_t* Row, std::size_t Bytes, TRGBKey Key);
// The blur's returns the first byte it left to the byte stream.
using TBlurKernel = std::size_t (*)(std::uint8_t* Row, std::size_t First, std::size_t End);

std::size_t NoBlocks(std::uint8_t*, std::size_t, TRGBKey) { return 0; }
std::size_t NoBlurBlocks(std::uint8_t*, std::size_t First, std::size_t) { return First; }

struct TBlockKernels {
    TBlockKernel Invert, Grey;
    TBlurKernel Blur;
};

// In the order of TFilterKernels.
constexpr TBlockKernels kernelSets[] = {
    { InvertRowMasked, GreyRowMasked, BlurRowMasked },
    { InvertBlocksPlanarWide, GreyBlocksPlanarWide, BlurRowWide },
    { InvertBlocksPlanar, GreyBlocksPlanar, NoBlurBlocks },
    { InvertBlocks, GreyBlocks, NoBlurBlocks },
    { NoBlocks, NoBlocks, NoBlurBlocks },
};

TBlockKernels blockKernels = kernelSets[int(bestKernels)];

} // namespace

void SelectFilterKernels(TFilterKernels Kernels)
{
    // Nothing beyond what the CPU runs.
    blockKernels = kernelSets[int(std::max(Kernels, bestKernels))];
}

void FillPixelArray(PixelArray& Rows, TBitmap& Image)
{
    Rows.resize(std::size_t(Image.Height()));
    for (int y = 0; y < Image.Height(); ++y)
        Rows[std::size_t(y)] = Image.ScanLine(y);
}

TRGBKey MakeRGBKey(std::uint8_t R, std::uint8_t G, std::uint8_t B) { return { R, G, B }; }

void InvertImage(TBitmap& Image, TRGBKey Key)
{
    FillPixelArray(FilterRows, Image);
    if (Image.Width() <= 0)
        return;
    const std::size_t bytes = 3 * std::size_t(Image.Width());
    rowWork.Prepare(bytes, Key);
    for (std::uint8_t* row : FilterRows) {
        // Whole blocks of 16 pixels in vectors, the rest of the row as a byte stream.
        const std::size_t done = blockKernels.Invert(row, bytes, Key);
        if (done < bytes)
            InvertRow(row + done, bytes - done, rowWork.KeyPattern.data(), rowWork.StartMask.data(),
                rowWork.FlagRow.data() + 2);
    }
}

void GrayscaleImage(TBitmap& Image, const PixelArray& Rows, TRGBKey Key)
{
    if (Image.Width() <= 0)
        return;
    const std::size_t bytes = 3 * std::size_t(Image.Width());
    rowWork.Prepare(bytes, Key);
    for (int y = 0; y < Image.Height(); ++y) {
        std::uint8_t* row = Rows[std::size_t(y)];
        const std::size_t done = blockKernels.Grey(row, bytes, Key);
        if (done < bytes)
            GreyRow(row + done, bytes - done, rowWork.KeyPattern.data(), rowWork.StartMask.data(),
                rowWork.ValueRow.data() + 2, rowWork.FlagRow.data() + 2);
    }
}

void MotionBlurImage(TBitmap& Image)
{
    FillPixelArray(FilterRows, Image);
    const int width = Image.Width(), height = Image.Height();
    if (height < 3 || width < 4)
        return;
    const std::size_t first = 3, end = 3 * std::size_t(width - 2);
    for (int y = 1; y < height - 1; ++y) {
        std::uint8_t* row = FilterRows[std::size_t(y)];
        const std::size_t done = blockKernels.Blur(row, first, end);
        if (done < end)
            BlurRow(row, done, end);
    }
}
