#pragma once
// Draws bitmaps onto a 24-bit target at a point, at the source's own size,
// clipped to the target. A source whose transparency is on leaves out every
// pixel equal to its transparent colour, and the target keeps its own there.
// OnChange, when set, hears of every area that a draw may have changed; the
// window uses it to show its surface at once.
#include "TColor.h"
#include "TObject.h"

#include <functional>

class TBitmap;

struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

class TCanvas : public TObject {
public:
    explicit TCanvas(TBitmap& Target);

    void Draw(int X, int Y, const TBitmap* Source);
    // Paints Area, clipped to the target, in Color.
    void FillRect(const TRect& Area, TColor Color);

    std::function<void(const TRect& Area)> OnChange;

private:
    TBitmap& target_;
};
