// What a timer does the same on every system: a new interval, or switching
// it on or off, starts its period again (Restart, each backend's own).
#include "TTimer.h"

void TTimer::SetInterval(unsigned Milliseconds)
{
    interval_ = Milliseconds;
    Restart();
}

void TTimer::SetEnabled(bool On)
{
    enabled_ = On;
    Restart();
}
