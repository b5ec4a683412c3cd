#pragma once
// How the preview plays: paused or running, at which pace, and the status
// line that says so.
#include "TZoom.h"

#include <array>
#include <string>

// The tick periods from slowest to fastest; the form definition's 75 ms is
// the normal pace.
inline constexpr std::array<unsigned, 5> TickPeriods { 300, 150, 75, 38, 19 };
inline constexpr int NormalPace = 2;
// The window's zoom goes from 1/8 to this; --zoom from 1.
inline constexpr int MaxZoom = 8;

struct TPlayback {
    bool Paused = false;
    int Pace = NormalPace; // an index into TickPeriods

    unsigned Period() const { return TickPeriods[std::size_t(Pace)]; }
    // Half or twice the period, as far as the paces go; false at the end.
    bool Slower();
    bool Faster();
};

// The status line: "Paused at tick 12 · 2× slower · zoom 4", each part only
// when it holds, or an empty text when the preview runs at the normal pace
// at zoom 1. Tick is the tick the frame shows, counted as a spells file
// counts them (0 the first after a selection). AtScreensLimit: a larger
// zoom was asked for than the screen holds, and the line says so.
std::string StatusText(const TPlayback& Playback, int Tick, TZoom Zoom, bool AtScreensLimit = false);
