/*
 * Steps the pace through the table of tick periods, stopping at either end, and joins the status
 * line from the parts that hold.
 */
#include "Playback.h"

bool TPlayback::Slower()
{
    if (Pace == 0)
        return false;
    --Pace;
    return true;
}

bool TPlayback::Faster()
{
    if (Pace + 1 == int(TickPeriods.size()))
        return false;
    ++Pace;
    return true;
}

std::string StatusText(const TPlayback& Playback, int Tick, TZoom Zoom, bool AtScreensLimit)
{
    std::string text;
    const auto add = [&text](const std::string& Part) { text += (text.empty() ? "" : " \u00B7 ") + Part; };
    if (Playback.Paused)
        add("Paused at tick " + std::to_string(Tick));
    // Each step doubles: pace 0 is two below normal, so 1 << 2 gives 4× slower.
    if (Playback.Pace < NormalPace)
        add(std::to_string(1 << (NormalPace - Playback.Pace)) + "\u00D7 slower");
    if (Playback.Pace > NormalPace)
        add(std::to_string(1 << (Playback.Pace - NormalPace)) + "\u00D7 faster");
    if (AtScreensLimit)
        add("zoom " + ZoomName(Zoom) + ", the most the screen holds");
    else if (!(Zoom == TZoom {}))
        add("zoom " + ZoomName(Zoom));
    // Only a line that opens with the zoom starts in lower case: "zoom 4" becomes "Zoom 4".
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = char(text[0] - 'a' + 'A');
    return text;
}
