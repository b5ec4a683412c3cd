// What the application object does the same on every system: keeping the
// reports of exceptions, and running handlers so that theirs reach it.
#include "TApplication.h"

#include <algorithm>
#include <new>
#include <cstdio>

// An exception leaving a handler is caught in DispatchEvent and, while still being handled, passed
// to HandleException, which turns it into a message, records it and reports it. ReportedSince
// searches those records. Without an application object the text goes to stderr.
TApplication* Application = nullptr;

void TApplication::HandleException(TObject* Sender)
{
    std::string message;
    try {
        throw;
    } catch (const std::bad_alloc&) {
        message = "There is not enough memory for this";
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "Unknown error";
    }
    // Recorded before the report goes out, so OnException can already find this message through
    // ReportedSince.
    ++reportCount_;
    reports_.push_back(message);
    if (reports_.size() > 64)
        reports_.erase(reports_.begin());
    if (OnException)
        OnException(Sender, message);
    else
        ShowException(message);
}

bool TApplication::ReportedSince(int Count, const std::string& Message) const
{
    // The count keeps growing but the list holds at most 64 messages, so the smaller number keeps
    // the index in range: after 70 reports, Count 0 searches 64.
    const int newer = std::min(reportCount_ - Count, int(reports_.size()));
    for (int i = 0; i < newer; ++i)
        if (reports_[reports_.size() - 1 - std::size_t(i)] == Message)
            return true;
    return false;
}

void DispatchEvent(const TNotifyEvent& Handler, TObject* Sender)
{
    if (!Handler)
        return;
    try {
        Handler(Sender);
    } catch (...) {
        if (Application) {
            Application->HandleException(Sender);
        } else {
            try {
                throw;
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s\n", ErrorBoxText(error.what()).c_str());
            } catch (...) {
            }
        }
    }
}

std::string ErrorBoxText(const std::string& Message)
{
    // Unsigned, so bytes above 127, as in UTF-8 text, also rank after the full stop.
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
        return Message + ".";
    return Message;
}
