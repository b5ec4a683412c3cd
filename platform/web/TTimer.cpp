// Timers on the browser's setInterval. A timer switched off or destroyed
// clears its interval, so that no callback finds it gone.
#include "TTimer.h"

#include "TApplication.h"
#include "TForm.h"

#include <emscripten/eventloop.h>

class TTimerClock {
public:
    explicit TTimerClock(TTimer& Timer)
        : timer_(Timer)
    {
    }
    ~TTimerClock() { Stop(); }

    void Start(unsigned Interval)
    {
        Stop();
        id_ = emscripten_set_interval(&TTimerClock::Fire, double(Interval), this);
    }

    void Stop()
    {
        if (id_ != 0)
            emscripten_clear_interval(id_);
        id_ = 0;
    }

private:
    static void Fire(void* Clock)
    {
        auto* clock = static_cast<TTimerClock*>(Clock);
        DispatchEvent(clock->timer_.OnTimer, &clock->timer_);
    }

    TTimer& timer_;
    long id_ = 0;
};

TTimer::TTimer(TForm* Owner)
    : timer_(std::make_unique<TTimerClock>(*this))
{
    if (Owner)
        Owner->InsertComponent(this);
    Restart();
}

TTimer::~TTimer() = default;

void TTimer::Restart()
{
    timer_->Stop();
    if (enabled_ && interval_ > 0)
        timer_->Start(interval_);
}
