#include "TCanvas.h"

#include "PixelBlocks.h"
#include "TBitmap.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies the pixels of Source that differ from the key over Target; returns
// how many bytes it did in whole 16-pixel blocks.
KESTRIN_VECTOR_CLONES
std::size_t DrawKeyedBlocks(std::uint8_t* Target, const std::uint8_t* Source, std::size_t Bytes, std::uint8_t Blue,
    std::uint8_t Green, std::uint8_t Red)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    using namespace PixelBlocks;
    const TBlockConstants c(Blue, Green, Red);
    for (; i + 48 <= Bytes; i += 48) {
        const TBlock source = Load(Source + i), target = Load(Target + i);
        const TBlock keyed = KeyMatches(source, c);
        TBlock out;
        for (int j = 0; j < 3; ++j)
            out.V[j] = _mm_or_si128(_mm_and_si128(keyed.V[j], target.V[j]), _mm_andnot_si128(keyed.V[j], source.V[j]));
        Store(Target + i, out);
    }
#else
    (void)Target, (void)Source, (void)Bytes, (void)Blue, (void)Green, (void)Red;
#endif
    return i;
}

} // namespace

TCanvas::TCanvas(TBitmap& Target)
    : target_(Target)
{
}

void TCanvas::Draw(int X, int Y, const TBitmap* Source)
{
    if (!Source || Source == &target_)
        return;
    // Clip first: the part of the source that lands inside the target.
    const int left = std::max(0, -X), top = std::max(0, -Y);
    const int right = std::min(Source->Width(), target_.Width() - X);
    const int bottom = std::min(Source->Height(), target_.Height() - Y);
    if (left >= right || top >= bottom)
        return;

    const std::size_t spanBytes = std::size_t(right - left) * 3;
    const TColor key = Source->TransparentColor();
    const std::uint8_t keyBlue = BlueOf(key), keyGreen = GreenOf(key), keyRed = RedOf(key);
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* src = Source->ScanLine(y) + 3 * left;
        std::uint8_t* dst = target_.ScanLine(Y + y) + 3 * (X + left);
        if (!Source->Transparent()) {
            std::memcpy(dst, src, spanBytes);
            continue;
        }
        for (std::size_t i = DrawKeyedBlocks(dst, src, spanBytes, keyBlue, keyGreen, keyRed); i < spanBytes; i += 3) {
            if (src[i] == keyBlue && src[i + 1] == keyGreen && src[i + 2] == keyRed)
                continue;
            dst[i] = src[i];
            dst[i + 1] = src[i + 1];
            dst[i + 2] = src[i + 2];
        }
    }
    if (OnChange)
        OnChange({ X + left, Y + top, right - left, bottom - top });
}

void TCanvas::FillRect(const TRect& Area, TColor Color)
{
    const int left = std::max(0, Area.Left), top = std::max(0, Area.Top);
    const int right = int(std::min<long long>(target_.Width(), 0LL + Area.Left + Area.Width));
    const int bottom = int(std::min<long long>(target_.Height(), 0LL + Area.Top + Area.Height));
    if (left >= right || top >= bottom)
        return;
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* p = target_.ScanLine(y) + 3 * left;
        for (int x = left; x < right; ++x, p += 3) {
            p[0] = BlueOf(Color);
            p[1] = GreenOf(Color);
            p[2] = RedOf(Color);
        }
    }
    if (OnChange)
        OnChange({ left, top, right - left, bottom - top });
}
