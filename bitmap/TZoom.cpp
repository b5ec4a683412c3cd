/*
 * Finds a zoom's rung on the ladder, moves along it within its ends, and compares and names zooms.
 */
#include "TZoom.h"

#include <algorithm>

namespace {

int RungOf(TZoom Zoom)
{
    for (std::size_t i = 0; i < ZoomLadder.size(); ++i)
        if (ZoomLadder[i] == Zoom)
            return int(i);
    return 3; // zoom 1
}

} // namespace

TZoom ZoomStep(TZoom Zoom, int Steps)
{
    return ZoomLadder[std::size_t(std::clamp(RungOf(Zoom) + Steps, 0, int(ZoomLadder.size()) - 1))];
}

// Cross-multiplied to stay in integers: 1/2 against 3 compares 1 * 1 with 3 * 2.
bool Smaller(TZoom A, TZoom B) { return A.Times * B.Over < B.Times * A.Over; }

std::string ZoomName(TZoom Zoom)
{
    return Zoom.Over > 1 ? "1/" + std::to_string(Zoom.Over) : std::to_string(Zoom.Times);
}
