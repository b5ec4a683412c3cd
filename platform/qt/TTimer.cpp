/*
 * Drives a repeating timer with a QTimer, passing each timeout through DispatchEvent to OnTimer.
 */
#include "TTimer.h"

#include "TApplication.h"
#include "TForm.h"

#include <QTimer>

class TTimerClock : public QTimer {};

TTimer::TTimer(TForm* Owner)
    : timer_(std::make_unique<TTimerClock>())
{
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { DispatchEvent(OnTimer, this); });
    if (Owner)
        Owner->InsertComponent(this);
    Restart();
}

TTimer::~TTimer() = default;

void TTimer::Restart()
{
    timer_->stop();
    // An interval of 0 means stopped here; QTimer itself would fire on every pass of the event
    // loop.
    if (enabled_ && interval_ > 0)
        timer_->start(int(interval_));
}
