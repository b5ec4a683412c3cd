#pragma once
// Watches one file and runs OnChange when it may hold something new: saved
// in place, replaced by a file renamed over it (as most editors save),
// deleted, or created again.
//
// A file caught in the middle of a save may be missing or short for a
// moment, so OnChange may throw to say "not yet": the watcher runs it again
// every RetryInterval, and only when it still throws RetryTime after the
// last change does the watcher report that exception as any handler's (one
// error box) and wait for the next change. The watcher is a component of
// its form, like a timer.
#include "TObject.h"

#include <chrono>
#include <memory>
#include <string>

class TForm;
class TFileWatch;

class TFileWatcher : public TObject {
public:
    static constexpr std::chrono::milliseconds RetryInterval { 100 };
    static constexpr std::chrono::milliseconds RetryTime { 2000 };

    // The owner deletes the watcher with itself.
    explicit TFileWatcher(TForm* Owner);
    ~TFileWatcher() override;

    const std::string& FileName() const { return fileName_; }
    // Starts watching FileName (relative to the current folder); an empty
    // name watches nothing.
    void SetFileName(const std::string& FileName);

    // For a file that another reader found half written: runs OnChange
    // now and retries it as after a change, so that the file gets the
    // same two seconds as a save before its trouble is reported.
    void Retry();

    TNotifyEvent OnChange;
    // Runs when the retries end with the trouble still there, just before
    // it is reported (the error box), inside the catch block of the report.
    TNotifyEvent OnGiveUp;

private:
    friend class TFileWatch;
    std::string fileName_;
    std::unique_ptr<TFileWatch> watch_;
};
