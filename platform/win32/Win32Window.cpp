/*
 * Converts text between UTF-8 and UTF-16 and runs callbacks through one hidden message-only
 * window. A posted task travels as a heap pointer in lParam; a timer's handler waits in a map
 * under its id, where WM_TIMER finds it. Both run on the thread that owns the window, when its
 * message loop dispatches them.
 */
#include "Win32Window.h"

#include <map>
#include <memory>

std::wstring Utf16(const std::string& Utf8Text)
{
    if (Utf8Text.empty())
        return {};
    // The first call measures and the second fills; the explicit size leaves out a terminator.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, Utf8Text.data(), int(Utf8Text.size()), nullptr, 0);
    std::wstring text(std::size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, Utf8Text.data(), int(Utf8Text.size()), text.data(), length);
    return text;
}

std::string Utf8(const std::wstring& Utf16Text)
{
    if (Utf16Text.empty())
        return {};
    const int length
        = ::WideCharToMultiByte(CP_UTF8, 0, Utf16Text.data(), int(Utf16Text.size()), nullptr, 0, nullptr, nullptr);
    std::string text(std::size_t(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Utf16Text.data(), int(Utf16Text.size()), text.data(), length, nullptr, nullptr);
    return text;
}

HINSTANCE ProgramInstance() { return ::GetModuleHandleW(nullptr); }

namespace {

std::map<UINT_PTR, std::function<void()>>& TimerHandlers()
{
    static std::map<UINT_PTR, std::function<void()>> handlers;
    return handlers;
}

LRESULT CALLBACK MessageWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    if (Message == WM_KESTRIN_RUN) {
        // Owned before it runs, so the task is freed even if it throws.
        const std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(LParam));
        (*task)();
        return 0;
    }
    if (Message == WM_TIMER) {
        const auto found = TimerHandlers().find(WParam);
        // A WM_TIMER already queued when its timer was killed finds no handler and is dropped.
        if (found != TimerHandlers().end()) {
            const std::function<void()> handler = found->second; // it may kill its own timer
            handler();
        }
        return 0;
    }
    return ::DefWindowProcW(Window, Message, WParam, LParam);
}

} // namespace

HWND MessageWindow()
{
    // Made on first use, and owned by the thread that makes that call.
    static const HWND window = [] {
        WNDCLASSW kind {};
        kind.lpfnWndProc = MessageWindowProc;
        kind.hInstance = ProgramInstance();
        kind.lpszClassName = L"KestrinMessages";
        ::RegisterClassW(&kind);
        return ::CreateWindowExW(0, kind.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ProgramInstance(), nullptr);
    }();
    return window;
}

void PostToUiThread(std::function<void()> Task)
{
    auto* task = new std::function<void()>(std::move(Task));
    // Once posted, the task belongs to the receiver; if posting fails it is deleted here and never
    // runs.
    if (!::PostMessageW(MessageWindow(), WM_KESTRIN_RUN, 0, reinterpret_cast<LPARAM>(task)))
        delete task;
}

void SetWindowTimer(UINT_PTR Id, UINT Milliseconds, std::function<void()> Handler)
{
    TimerHandlers()[Id] = std::move(Handler);
    ::SetTimer(MessageWindow(), Id, Milliseconds, nullptr);
}

void KillWindowTimer(UINT_PTR Id)
{
    ::KillTimer(MessageWindow(), Id);
    TimerHandlers().erase(Id);
}

int ScaleOf(HWND Window)
{
    const UINT dpi = Window ? ::GetDpiForWindow(Window) : ::GetDpiForSystem();
    // Whole steps only: 144 dpi gives 1, 192 gives 2, and anything below 96 is raised to 1.
    return std::max(1, int(dpi == 0 ? 96 : dpi) / 96);
}
