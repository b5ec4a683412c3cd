/*
 * Lets a test wait while Qt events are still handled, in short slices with a 1 ms sleep between
 * them.
 */
#pragma once
// Runs the event loop until Done() holds or Milliseconds pass.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

inline bool RunEventsUntil(const std::function<bool()>& Done, int Milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // Done is tested before the clock, so a condition that already holds returns true without
    // handling any events, even with a limit of 0.
    while (!Done()) {
        if (clock.elapsed() > Milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

inline void RunEventsFor(int Milliseconds)
{
    RunEventsUntil([] { return false; }, Milliseconds);
}
