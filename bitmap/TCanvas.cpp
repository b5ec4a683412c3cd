/*
 * Copies or fills rectangles of a target bitmap's pixels. Both ways of drawing clip first, leave
 * without a call to OnChange when nothing remains, and otherwise report the clipped area once the
 * pixels are written.
 */
#include "TCanvas.h"

#include "DrawKernels.h"
#include "TBitmap.h"

#include <algorithm>
#include <cstring>

TCanvas::TCanvas(TBitmap& Target)
    : target_(Target)
{
}

void TCanvas::Draw(int X, int Y, const TBitmap* Source)
{
    // A bitmap is not drawn onto itself: its rows could overlap, which memcpy does not allow.
    if (!Source || Source == &target_)
        return;
    // Clip first: the part of the source that lands inside the target, in
    // 64 bits, so that a point near the ends of int cannot overflow.
    const std::int64_t x = X, y = Y;
    // These four bounds are in the source's own pixels. With x = -3, a source 10 wide and a target
    // 5 wide, left is 3 and right is min(10, 8) = 8, so 5 pixels land in target columns 0 to 4.
    const std::int64_t left = std::max<std::int64_t>(0, -x), top = std::max<std::int64_t>(0, -y);
    const std::int64_t right = std::min<std::int64_t>(Source->Width(), target_.Width() - x);
    const std::int64_t bottom = std::min<std::int64_t>(Source->Height(), target_.Height() - y);
    if (left >= right || top >= bottom)
        return;

    const std::size_t pixels = std::size_t(right - left), rows = std::size_t(bottom - top);
    const std::uint8_t* src = Source->ScanLine(int(top)) + 3 * left;
    std::uint8_t* dst = target_.ScanLine(int(y + top)) + 3 * (x + left);
    if (Source->Transparent()) {
        const TColor key = Source->TransparentColor();
        DrawKeyedRows(dst, target_.Stride(), src, Source->Stride(), pixels, rows, BlueOf(key), GreenOf(key), RedOf(key));
    } else {
        for (std::size_t i = 0; i < rows; ++i)
            std::memcpy(dst + i * target_.Stride(), src + i * Source->Stride(), 3 * pixels);
    }
    if (OnChange)
        OnChange({ int(x + left), int(y + top), int(pixels), int(rows) });
}

void TCanvas::FillRect(const TRect& Area, TColor Color)
{
    const int left = std::max(0, Area.Left), top = std::max(0, Area.Top);
    // Summed as long long, since Left + Width may pass the end of int.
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
