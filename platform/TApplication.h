#pragma once
// The application object: starts the window system (Qt, or Win32 on
// Windows), creates the forms, runs the event loop and reports every
// exception that leaves an event handler.
//
// A reported exception shows a modal error box captioned with Title() (the
// executable's file name without folder and extension); timers go on ticking
// while it is open, and afterwards the program goes on with the next event.
#include "TForm.h"
#include "TObject.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TEventLoop; // the window system's, in each backend

class TApplication : public TObject {
public:
    TApplication(int& Argc, char** Argv);
    ~TApplication() override;

    void Initialize();
    // Ties the program's windows to its desktop entry Id ("org.example.App",
    // the entry's file name without ".desktop"): the Wayland app id and the
    // X11 window class become Id, so that the desktop shows the entry's
    // name and icon for them. Call before creating forms.
    void SetDesktopId(const std::string& Id);
    // Creates a form of class T into Reference and runs its OnCreate. The
    // first form created is the main form.
    template <class T>
    void CreateForm(T*& Reference)
    {
        auto* form = new T();
        forms_.emplace_back(form);
        Reference = form;
        if (!mainForm_)
            mainForm_ = form;
        form->DoCreate();
    }
    // Shows the main form and runs the event loop until it closes.
    int Run();

    const std::string& Title() const { return title_; }
    TForm* MainForm() const { return mainForm_; }

    // Call from inside a catch block: reports the exception being handled.
    void HandleException(TObject* Sender);
    void ShowException(const std::string& Message);

    // When set, takes the report of an exception in place of the error box.
    std::function<void(TObject* Sender, const std::string& Message)> OnException;

    // How many exceptions have been reported so far, and whether Message was
    // among those reported after the first Count: one problem, one box.
    int ReportCount() const { return reportCount_; }
    bool ReportedSince(int Count, const std::string& Message) const;

private:
    std::unique_ptr<TEventLoop> loop_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    std::string title_;
    int reportCount_ = 0;
    std::vector<std::string> reports_; // the messages, in order
};

extern TApplication* Application;

// Runs Handler, if set, and hands any exception that leaves it to the
// application object.
void DispatchEvent(const TNotifyEvent& Handler, TObject* Sender);

// The error box's text: Message, with a full stop added when its last
// character comes after "." in character order (letters and digits do).
std::string ErrorBoxText(const std::string& Message);
