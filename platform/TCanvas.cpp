/*
 * Copies one bitmap onto another at three bytes a pixel, clipped to the target and leaving out the
 * source's transparent colour, then passes the changed rectangle to OnChange.
 */
#include "TCanvas.h"

#include "TBitmap.h"

#include <algorithm>
#include <cstring>

TCanvas::TCanvas(TBitmap& Target)
    : target_(Target)
{
}

void TCanvas::Draw(int X, int Y, const TBitmap* Source)
{
    // A bitmap is not drawn onto itself: memcpy needs rows that do not overlap.
    if (!Source || Source == &target_)
        return;
    // Clip first: the part of the source that lands inside the target.
    const int left = std::max(0, -X), top = std::max(0, -Y);
    // A source 10 wide drawn at X = -3 on a target 5 wide gives left 3 and right 8: columns 3 to 7
    // land on 0 to 4.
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
        for (std::size_t i = 0; i < spanBytes; i += 3) {
            if (src[i] == keyBlue && src[i + 1] == keyGreen && src[i + 2] == keyRed)
                continue;
            dst[i] = src[i];
            dst[i + 1] = src[i + 1];
            dst[i + 2] = src[i + 2];
        }
    }
    // In the target's coordinates, and not reached when clipping left nothing.
    if (OnChange)
        OnChange({ X + left, Y + top, right - left, bottom - top });
}
