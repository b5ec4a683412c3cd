#pragma once
// How large a form's client area shows on screen: Times times as large,
// every pixel an exact Times x Times block, or at 1/Over (Over = 2, 4 or
// 8), every Over-th pixel of every Over-th row, so that art larger than the
// screen can be seen whole. Positions and sizes stay in the client's own
// pixels; these give them on screen.
#include <array>
#include <string>

struct TZoom {
    int Times = 1;
    int Over = 1;

    bool operator==(const TZoom&) const = default;
    // Where a client pixel's position lands on screen.
    int Position(int V) const { return V * Times / Over; }
    // How many screen pixels V client pixels take (at 1/N, every pixel
    // of theirs that is shown).
    int Extent(int V) const { return (V * Times + Over - 1) / Over; }
    double Factor() const { return double(Times) / Over; }
};

// The zooms in order, from 1/8 to 8.
inline constexpr std::array<TZoom, 11> ZoomLadder { { { 1, 8 }, { 1, 4 }, { 1, 2 }, { 1, 1 }, { 2, 1 }, { 3, 1 },
    { 4, 1 }, { 5, 1 }, { 6, 1 }, { 7, 1 }, { 8, 1 } } };

// Steps rungs up (or down, when negative) the ladder from Zoom, as far as it goes.
TZoom ZoomStep(TZoom Zoom, int Steps);
// Whether A is less than B.
bool Smaller(TZoom A, TZoom B);
// "2", "1/4".
std::string ZoomName(TZoom Zoom);
