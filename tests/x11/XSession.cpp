/*
 * Starts a private X server and runs programs on it, so that tests can look at windows and send
 * input as a user would. TXvfb forks Xvfb, learns its display number through a pipe and opens one
 * Xlib connection that most of its methods share; those that send input or messages sync with the
 * server, which does not mean the receiving program has reacted yet. TProgram forks a program with
 * DISPLAY set to the name it is given and its output sent to log files, so the TXvfb must exist
 * first and outlive it. Both stop their child in the destructor.
 */
#include "XSession.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// Asks with SIGTERM, polls 100 times at 20 ms (about 2 s), then kills. Either way the child is
// reaped, so no zombie stays behind.
void StopProcess(pid_t Pid)
{
    // A failed fork leaves -1 here, and kill would take 0 or -1 as a whole group of processes.
    if (Pid <= 0)
        return;
    ::kill(Pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(Pid, nullptr, WNOHANG) == Pid)
            return;
        Pause(std::chrono::milliseconds(20));
    }
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, nullptr, 0);
}

// Xlib's default handler ends the process on any error. Windows come and go
// between our requests (a window listed by XQueryTree may be gone when we ask
// for its attributes), so errors only make the request fail, and the test
// goes on and stops what it started.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// A child that outlives a crashed test would keep the test's output open,
// and CTest would wait for it.
void StopWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// Returns an empty string for a window that has no title or is already gone.
std::string TitleOf(Display* D, Window W)
{
    char* name = nullptr;
    std::string title;
    if (XFetchName(D, W, &name) && name)
        title = name;
    if (name)
        XFree(name);
    return title;
}

} // namespace

void Pause(std::chrono::milliseconds Time) { std::this_thread::sleep_for(Time); }

// A constructor that throws gets no destructor call, so the failure paths after the fork stop the
// child themselves.
TXvfb::TXvfb(const std::string& Size)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    XSetErrorHandler(IgnoreError);
    pid_ = ::fork();
    if (pid_ == 0) {
        StopWithParent();
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", Size.c_str(), "-nolisten", "tcp",
            static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes the display number it chose once it is ready for clients.
    std::string number;
    // The parent's copy of the write end is closed by now, so an Xvfb that dies gives end of file
    // at once instead of a timeout. The 15 s limit applies to each byte. Reading "99" and a line
    // break gives the name ":99".
    pollfd wait { fds[0], POLLIN, 0 };
    while (::poll(&wait, 1, 15000) > 0) {
        char c;
        if (::read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close(fds[0]);
    // Reached on a timeout, when Xvfb could not be executed, and when fork failed, since then
    // nobody holds the write end.
    if (number.empty()) {
        StopProcess(pid_);
        throw std::runtime_error("Xvfb did not start");
    }
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) {
        StopProcess(pid_);
        throw std::runtime_error("cannot connect to Xvfb");
    }
}

TXvfb::~TXvfb()
{
    // The connection goes before the server: Xlib ends the whole process when it finds its server
    // gone, and IgnoreError does not cover that.
    if (display_)
        XCloseDisplay(display_);
    StopProcess(pid_);
}

namespace {

// XQueryTree lists children from bottom to top; a window that has gone gives an empty list.
std::vector<Window> ChildrenOf(Display* D, Window W)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> list;
    if (XQueryTree(D, W, &root, &parent, &children, &count))
        list.assign(children, children + count);
    if (children)
        XFree(children);
    return list;
}

// Returns 0 both for the root window, which has no parent, and for a window that no longer exists.
Window ParentOf(Display* D, Window W)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(D, W, &root, &parent, &children, &count))
        return 0;
    if (children)
        XFree(children);
    return parent;
}

// Windows titled Title at or below W, to the depth of a window manager's frames.
void CollectTitled(Display* D, Window W, const std::string& Title, int Depth, std::vector<Window>& Found)
{
    for (Window child : ChildrenOf(D, W)) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(D, child, &attributes) || attributes.map_state != IsViewable)
            continue;
        // A match is not searched further, so a frame and a client with the same title count as
        // one window, the outer one.
        if (TitleOf(D, child) == Title)
            Found.push_back(child);
        else if (Depth > 0)
            CollectTitled(D, child, Title, Depth - 1, Found);
    }
}

} // namespace

// Depth 2 reaches three levels below the root, enough for a client inside nested frame windows.
// Hidden windows are left out.
std::vector<Window> TXvfb::WindowsTitled(const std::string& Title) const
{
    std::vector<Window> found;
    XSync(display_, False);
    CollectTitled(display_, DefaultRootWindow(display_), Title, 2, found);
    return found;
}

// Climbs to the ancestor directly below the root, whose position is therefore in screen
// coordinates. Without a window manager that is W itself. The border counts on both sides: a width
// of 343 with a border of 1 gives 345.
TXvfb::TGeometry TXvfb::FrameOf(Window W) const
{
    const Window root = DefaultRootWindow(display_);
    Window top = W;
    for (Window parent = ParentOf(display_, top); parent && parent != root; parent = ParentOf(display_, top))
        top = parent;
    XWindowAttributes attributes {};
    XGetWindowAttributes(display_, top, &attributes);
    return { attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
        attributes.height + 2 * attributes.border_width };
}

// The first string is the instance name and the second the class; both are empty if the property
// is not set.
std::pair<std::string, std::string> TXvfb::ClassOf(Window W) const
{
    XClassHint hint {};
    std::pair<std::string, std::string> names;
    if (XGetClassHint(display_, W, &hint)) {
        names = { hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : "" };
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return names;
}

Window TXvfb::TransientFor(Window W) const
{
    Window owner = 0;
    return XGetTransientForHint(display_, W, &owner) ? owner : 0;
}

// Reads at most 1024 atoms. A property that is absent or not of type ATOM gives an empty list.
std::vector<std::string> TXvfb::AtomListOf(Window W, const std::string& Property) const
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    if (XGetWindowProperty(display_, W, XInternAtom(display_, Property.c_str(), False), 0, 1024, False, XA_ATOM, &type,
            &format, &count, &after, &data)
            == Success
        && data) {
        // Xlib hands out 32-bit property items as longs, even where a long has 64 bits, so the
        // data is read as Atom and not as 32-bit integers.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* name = XGetAtomName(display_, atoms[i]);
            names.push_back(name ? name : "");
            XFree(name);
        }
    }
    if (data)
        XFree(data);
    return names;
}

// Ordered from bottom to top, so a later position means a higher window. The window manager keeps
// this property; without one the list is empty.
std::vector<Window> TXvfb::StackingOrder() const
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Window> order;
    XSync(display_, False);
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_CLIENT_LIST_STACKING", False),
            0, 1024, False, XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && data)
        order.assign(reinterpret_cast<const Window*>(data), reinterpret_cast<const Window*>(data) + count);
    if (data)
        XFree(data);
    return order;
}

// The message goes to the root window with the masks a window manager listens for, while the
// window field names the target. Values beyond the fifth are dropped and missing ones stay 0.
void TXvfb::SendToWindowManager(Window W, const std::string& MessageType, const std::vector<long>& Data) const
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = W;
    event.xclient.message_type = XInternAtom(display_, MessageType.c_str(), False);
    event.xclient.format = 32;
    for (std::size_t i = 0; i < Data.size() && i < 5; ++i)
        event.xclient.data.l[i] = Data[i];
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
}

// Succeeds only while exactly one window has the title: two at once count as not found yet.
// Returns 0 after the timeout.
Window TXvfb::WaitForWindow(const std::string& Title, std::chrono::milliseconds Timeout) const
{
    const auto end = std::chrono::steady_clock::now() + Timeout;
    while (std::chrono::steady_clock::now() < end) {
        const auto windows = WindowsTitled(Title);
        if (windows.size() == 1)
            return windows[0];
        Pause(std::chrono::milliseconds(50));
    }
    return 0;
}

// The attributes give a position relative to the parent, which may be a frame, so the client's
// corner is translated to root coordinates. Unlike FrameOf, the size leaves out the border.
TXvfb::TGeometry TXvfb::GeometryOf(Window W) const
{
    XWindowAttributes attributes {};
    XGetWindowAttributes(display_, W, &attributes);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display_, W, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

// Reads the root window, so anything lying over the area shows too. An area that leaves the screen
// makes the request fail, and this throws.
TRefImage TXvfb::Screenshot(int X, int Y, int Width, int Height) const
{
    XSync(display_, False);
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), X, Y, unsigned(Width), unsigned(Height), AllPlanes,
        ZPixmap);
    if (!image)
        throw std::runtime_error("XGetImage failed");
    TRefImage shot { Width, Height, {} };
    shot.Pixels.reserve(std::size_t(Width) * Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // The lowest byte is blue: 0xFF0000 becomes { 0, 0, 255 }, red.
            shot.Pixels.push_back({ std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16) });
        }
    }
    XDestroyImage(image);
    return shot;
}

void TXvfb::Click(int X, int Y) const
{
    XTestFakeMotionEvent(display_, -1, X, Y, CurrentTime);
    XSync(display_, False);
    // Lets the program see the pointer arrive before the button goes down.
    Pause(std::chrono::milliseconds(30));
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
}

void TXvfb::MovePointer(int X, int Y) const
{
    XTestFakeMotionEvent(display_, -1, X, Y, CurrentTime);
    XSync(display_, False);
}

// The key goes to the focused window. A keysym is only mapped to its physical key, so XK_A types a
// small a unless Shift is passed as the modifier.
void TXvfb::PressKey(unsigned long KeySym, unsigned long ModifierKeySym) const
{
    const KeyCode modifier = ModifierKeySym ? XKeysymToKeycode(display_, ModifierKeySym) : 0;
    const KeyCode key = XKeysymToKeycode(display_, KeySym);
    if (modifier)
        XTestFakeKeyEvent(display_, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, False, CurrentTime);
    if (modifier)
        XTestFakeKeyEvent(display_, modifier, False, CurrentTime);
    XSync(display_, False);
}

void TXvfb::Focus(Window W) const
{
    XSetInputFocus(display_, W, RevertToParent, CurrentTime);
    XSync(display_, False);
    Pause(std::chrono::milliseconds(100));
}

void TXvfb::SendKey(Window W, const std::string& Key) const
{
    const std::string command = "DISPLAY=" + name_ + " xdotool key --window " + std::to_string(W) + " " + Key + " 2>/dev/null";
    // Only a shell that could not be started gives -1; the exit status of xdotool is not looked
    // at.
    if (std::system(command.c_str()) == -1)
        return;
    XSync(display_, False);
}

Window TXvfb::OtherClientWindow(int X, int Y, int Width, int Height) const
{
    // A connection of its own makes the window belong to another client than the tests'
    // connection.
    Display* other = XOpenDisplay(name_.c_str());
    if (!other)
        return 0;
    XSetCloseDownMode(other, RetainPermanent); // it outlives this connection
    const Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), X, Y, unsigned(Width), unsigned(Height), 0,
        BlackPixel(other, 0), WhitePixel(other, 0));
    XStoreName(other, window, "Editor");
    XMapWindow(other, window);
    XSync(other, False);
    XCloseDisplay(other);
    Pause(std::chrono::milliseconds(100));
    return window;
}

void TXvfb::MoveWindow(Window W, int X, int Y) const
{
    XMoveWindow(display_, W, X, Y);
    XSync(display_, False);
}

void TXvfb::FocusFollowsPointer() const
{
    // Keys now go to the window under the pointer, without a click.
    XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

// Sends what a window manager sends for its close button, straight to the window, so it works
// without one. The program decides whether to close.
void TXvfb::RequestClose(Window W) const
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = W;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, W, False, NoEventMask, &event);
    XSync(display_, False);
}

std::string TXvfb::Clipboard() const
{
    const std::string command = "DISPLAY=" + name_ + " xclip -o -selection clipboard 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string text;
    std::array<char, 256> buffer;
    while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe))
        text.append(buffer.data(), got);
    ::pclose(pipe);
    return text;
}

// The child changes into Folder before it opens the logs and starts the program, so relative paths
// would be resolved from there. Exit status 126 means that this change failed, 127 that the
// program could not be executed.
TProgram::TProgram(const std::filesystem::path& Executable, const std::filesystem::path& Folder, const std::string& Display,
    const std::vector<std::pair<std::string, std::string>>& Environment, const std::vector<std::string>& Arguments)
    : log_(Folder / "stderr.log")
    , outLog_(Folder / "stdout.log")
{
    std::vector<char*> argv { const_cast<char*>(Executable.c_str()) };
    for (const std::string& argument : Arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        StopWithParent();
        if (::chdir(Folder.c_str()) != 0)
            ::_exit(126);
        const int log = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0)
            ::dup2(log, STDERR_FILENO);
        const int out = ::open(outLog_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
            ::dup2(out, STDOUT_FILENO);
        ::setenv("DISPLAY", Display.c_str(), 1);
        ::unsetenv("QT_QPA_PLATFORM");
        ::unsetenv("WAYLAND_DISPLAY");
        // Applied last, so a caller can override DISPLAY or bring back a variable removed above.
        for (const auto& [name, value] : Environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::execv(Executable.c_str(), argv.data());
        ::_exit(127);
    }
}

TProgram::~TProgram()
{
    // Once the child is reaped its number may belong to another process, which must not be
    // signalled.
    if (!exited_)
        StopProcess(pid_);
}

// Also reaps the child and keeps its status, which waitpid hands out only once. Death by a signal
// is stored as -1.
bool TProgram::Running()
{
    if (exited_)
        return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return !exited_;
}

// Returns -1 for a timeout as well as for death by a signal; a program that is still running is
// left alone.
int TProgram::WaitForExit(std::chrono::milliseconds Timeout)
{
    const auto end = std::chrono::steady_clock::now() + Timeout;
    while (Running() && std::chrono::steady_clock::now() < end)
        Pause(std::chrono::milliseconds(50));
    return exited_ ? status_ : -1;
}

// A line such as "VmRSS:   1234 kB" gives 1234: six characters are cut off, and stol skips the
// spaces and stops at the unit. Returns -1 once the process is gone.
long TProgram::ResidentKiB() const
{
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

std::string TProgram::ErrorOutput() const
{
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string TProgram::Output() const
{
    std::ifstream in(outLog_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the text from the marker to the end of its line, or to the end of the output if no line
// break follows. Markers are tried in the order listed, not by position. Empty means none was
// found.
std::string SanitizerReport(const std::string& Output)
{
    for (const char* marker : { "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:" }) {
        const std::size_t at = Output.find(marker);
        if (at != std::string::npos)
            return Output.substr(at, Output.find('\n', at) - at);
    }
    return {};
}
