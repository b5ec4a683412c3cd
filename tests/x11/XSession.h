#pragma once
// A private X server (Xvfb on a display it picks itself), the program under
// test started in it, and what a person does with it: look at the screen,
// move the mouse, click and type. Everything started is stopped by process id.
#include "ReferenceModel.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

typedef struct _XDisplay Display;
typedef unsigned long Window;

class TXvfb {
public:
    // A screen of Size ("WIDTHxHEIGHTxDEPTH"); throws std::runtime_error
    // when no server starts.
    explicit TXvfb(const std::string& Size = "1024x768x24");
    ~TXvfb();
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    const std::string& Name() const { return name_; } // ":N"
    Display* Connection() const { return display_; }

    // Mapped client windows whose title is Title: top-level ones, or under a
    // window manager the ones in its frames.
    std::vector<Window> WindowsTitled(const std::string& Title) const;
    // Waits for exactly one such window; 0 when none shows in time.
    Window WaitForWindow(const std::string& Title, std::chrono::milliseconds Timeout) const;
    // The window's client area in screen coordinates.
    struct TGeometry {
        int X, Y, Width, Height;
    };
    TGeometry GeometryOf(Window W) const;
    // The window as the screen shows it: its window manager's frame, or the
    // window itself where there is none.
    TGeometry FrameOf(Window W) const;
    // WM_CLASS: the instance and the class name.
    std::pair<std::string, std::string> ClassOf(Window W) const;
    // WM_TRANSIENT_FOR, or 0.
    Window TransientFor(Window W) const;
    // The names of the atoms in a window's property of type ATOM.
    std::vector<std::string> AtomListOf(Window W, const std::string& Property) const;
    // _NET_CLIENT_LIST_STACKING of the root window: bottom first.
    std::vector<Window> StackingOrder() const;
    // A request to the window manager about W, as pagers and taskbars send
    // them: a client message to the root window.
    void SendToWindowManager(Window W, const std::string& MessageType, const std::vector<long>& Data) const;

    TRefImage Screenshot(int X, int Y, int Width, int Height) const;
    void Click(int X, int Y) const;
    void MovePointer(int X, int Y) const;
    void PressKey(unsigned long KeySym, unsigned long ModifierKeySym = 0) const;
    void Focus(Window W) const;
    // A key ("Return", "Escape") pressed and released in W alone, sent to
    // it as events by xdotool, whoever has the focus.
    void SendKey(Window W, const std::string& Key) const;
    // A plain window of another client, mapped at (X, Y): the artist's
    // editor, say, to hold the focus. Destroyed with the server.
    Window OtherClientWindow(int X, int Y, int Width, int Height) const;
    // Keys go to whichever window is under the pointer.
    void FocusFollowsPointer() const;
    // Moves a window (a box, say) to X, Y of the screen.
    void MoveWindow(Window W, int X, int Y) const;
    // Asks the window to close, as a window manager's close button does.
    void RequestClose(Window W) const;
    // The CLIPBOARD selection as text, read with xclip.
    std::string Clipboard() const;

private:
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

class TProgram {
public:
    // Starts Executable with Arguments and Folder as its current folder on
    // Display, its standard output and error going to Folder/stdout.log and
    // Folder/stderr.log.
    TProgram(const std::filesystem::path& Executable, const std::filesystem::path& Folder, const std::string& Display,
        const std::vector<std::pair<std::string, std::string>>& Environment = {},
        const std::vector<std::string>& Arguments = {});
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    bool Running();
    // Waits for the program to end by itself; its exit status, or -1 when it
    // was still running at the timeout or ended by a signal.
    int WaitForExit(std::chrono::milliseconds Timeout);
    // Resident memory in KiB, from /proc.
    long ResidentKiB() const;
    std::string ErrorOutput() const;
    std::string Output() const;

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
    std::filesystem::path log_, outLog_;
};

// The first line of a sanitizer report in Output, or an empty string.
std::string SanitizerReport(const std::string& Output);

void Pause(std::chrono::milliseconds Time);
