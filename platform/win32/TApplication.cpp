// The application object on Win32: the message loop, and the error box as
// MessageBoxW, owned by the main window. The box runs a message loop of its
// own, in which the timers go on ticking.
#include "TApplication.h"

#include "Win32Window.h"

#include <algorithm>
#include <filesystem>
#include <utility>

// The message loop's state: the forms' key handling goes before dispatch.
class TEventLoop {
public:
    TEventLoop()
    {
        // Sharp at every scale, where the manifest did not say so already.
        ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        MessageWindow(); // made here, on the thread that runs the loop
    }
};

// Declared by the form: gives a key or wheel message to the form it came
// to (the form itself or one of its controls); true when the form used it.
bool FormTakesInput(const MSG& Message);

TApplication::TApplication(int& Argc, char** Argv)
    : loop_(std::make_unique<TEventLoop>())
{
    (void)Argc;
    (void)Argv;
    wchar_t path[MAX_PATH * 4] = {};
    ::GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    title_ = Utf8(std::filesystem::path(path).stem().wstring());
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
    if (!mainForm_)
        return 0;
    mainForm_->Show();
    MSG message {};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (FormTakesInput(message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return int(message.wParam);
}

namespace {

// The box open now: its caption and text, for Ctrl+C.
std::wstring BoxCopy;

// Ctrl+C in the box copies its caption and text, in the layout Windows'
// own boxes use, where the system does not do it itself.
LRESULT CALLBACK CopyFromBox(int Code, WPARAM WParam, LPARAM LParam)
{
    const auto* message = reinterpret_cast<const MSG*>(LParam);
    if (Code == MSGF_DIALOGBOX && message->message == WM_KEYDOWN && message->wParam == 'C' && ::GetKeyState(VK_CONTROL) < 0
        && ::OpenClipboard(message->hwnd)) {
        ::EmptyClipboard();
        const std::size_t bytes = (BoxCopy.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            std::copy_n(BoxCopy.c_str(), BoxCopy.size() + 1, static_cast<wchar_t*>(::GlobalLock(memory)));
            ::GlobalUnlock(memory);
            if (!::SetClipboardData(CF_UNICODETEXT, memory))
                ::GlobalFree(memory);
        }
        ::CloseClipboard();
        return 1;
    }
    return ::CallNextHookEx(nullptr, Code, WParam, LParam);
}

} // namespace

void TApplication::ShowException(const std::string& Message)
{
    // The box belongs to the main window once that is up: it stays above it.
    HWND owner = mainForm_ ? FormWindow(*mainForm_) : nullptr;
    if (owner && !::IsWindowVisible(owner))
        owner = nullptr;
    const std::wstring caption = Utf16(title_), text = Utf16(ErrorBoxText(Message));
    const std::wstring line = L"---------------------------\r\n";
    const std::wstring copyBefore = std::exchange(BoxCopy, line + caption + L"\r\n" + line + text + L"\r\n" + line);
    HHOOK hook = ::SetWindowsHookExW(WH_MSGFILTER, CopyFromBox, nullptr, ::GetCurrentThreadId());
    ::MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
    if (hook)
        ::UnhookWindowsHookEx(hook);
    BoxCopy = copyBefore; // a box over a box: the outer one's again
}
