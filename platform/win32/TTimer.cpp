// Timers on the hidden window's WM_TIMER. The system's timer waits 10 ms at
// the least; a shorter interval is kept by a posted message for its first
// period, so that a 1 ms timer (as the form's start-up timer) runs at the
// next turn of the message loop instead of 10 to 15 ms later.
#include "TTimer.h"

#include "TApplication.h"
#include "TForm.h"
#include "Win32Window.h"

#include <memory>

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
        ++generation_;
        if (Interval < USER_TIMER_MINIMUM) {
            const unsigned generation = generation_;
            PostToUiThread([this, generation, Interval, alive = alive_] {
                if (*alive && generation == generation_)
                    Fire(Interval);
            });
        } else {
            SetWindowTimer(Id(), Interval, [this] { DispatchEvent(timer_.OnTimer, &timer_); });
            running_ = true;
        }
    }

    void Stop()
    {
        ++generation_;
        if (running_)
            KillWindowTimer(Id());
        running_ = false;
    }

private:
    UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(this); }

    // The first period of a short timer: its handler, then, while it stays
    // on, the system's shortest timer.
    void Fire(unsigned Interval)
    {
        const unsigned generation = generation_;
        DispatchEvent(timer_.OnTimer, &timer_);
        if (!*alive_ || generation != generation_)
            return; // switched off, or on again, by its handler
        (void)Interval;
        SetWindowTimer(Id(), USER_TIMER_MINIMUM, [this] { DispatchEvent(timer_.OnTimer, &timer_); });
        running_ = true;
    }

    TTimer& timer_;
    unsigned generation_ = 0;
    bool running_ = false;
    // Posted messages outlive a destroyed timer; they find this false.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    void Forget() { *alive_ = false; }
};

TTimer::TTimer(TForm* Owner)
    : timer_(std::make_unique<TTimerClock>(*this))
{
    if (Owner)
        Owner->InsertComponent(this);
    Restart();
}

TTimer::~TTimer()
{
    timer_->Forget();
}

void TTimer::Restart()
{
    timer_->Stop();
    if (enabled_ && interval_ > 0)
        timer_->Start(interval_);
}
