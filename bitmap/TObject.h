#pragma once
// The root of the form library's classes and its event type: every event
// handler takes the object that raised the event.
#include <functional>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
