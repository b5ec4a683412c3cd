// The application object in a web page: the browser runs the event loop,
// so Run shows the main form and returns while the page goes on. The error
// box is the page's own dialog, which leaves the timers ticking and the
// page usable behind it.
#include "TApplication.h"

#include <emscripten/emscripten.h>

class TEventLoop {};

namespace {

// Shows Text under Caption in the page's error dialog (#error), one
// message a line; a message that comes while it is open is added to it.
EM_JS(void, ShowErrorBox, (const char* Caption, const char* Text), {
    const caption = UTF8ToString(Caption), text = UTF8ToString(Text);
    const box = document.getElementById("error");
    if (!box) {
        console.error(caption + ": " + text);
        return;
    }
    box.querySelector(".caption").textContent = caption;
    const line = document.createElement("p");
    line.textContent = text;
    box.querySelector(".messages").appendChild(line);
    if (!box.open)
        box.show();
    box.querySelector("button").focus();
});

} // namespace

TApplication::TApplication(int& Argc, char** Argv)
    : loop_(std::make_unique<TEventLoop>())
    , title_("Project1")
{
    (void)Argc;
    (void)Argv;
    Application = this;
}

TApplication::~TApplication()
{
    forms_.clear();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize() {}

void TApplication::SetDesktopId(const std::string&) {}

int TApplication::Run()
{
    if (mainForm_)
        mainForm_->Show();
    return 0;
}

void TApplication::ShowException(const std::string& Message)
{
    ShowErrorBox(title_.c_str(), ErrorBoxText(Message).c_str());
}
