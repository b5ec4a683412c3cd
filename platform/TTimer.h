#pragma once
// A timer whose OnTimer runs on the UI thread every Interval milliseconds
// while it is enabled. Switching it on, or changing its interval, starts its
// period again from that moment.
#include "TObject.h"

#include <memory>

class TTimerClock; // the window system's timer, in each backend
class TForm;

class TTimer : public TObject {
public:
    // The owner deletes the timer with itself.
    explicit TTimer(TForm* Owner);
    ~TTimer() override;

    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned Milliseconds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool On);

    TNotifyEvent OnTimer;

private:
    void Restart();

    std::unique_ptr<TTimerClock> timer_;
    unsigned interval_ = 1000;
    bool enabled_ = true;
};
