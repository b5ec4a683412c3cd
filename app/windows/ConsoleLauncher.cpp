// Project1.com: what a command prompt starts for "Project1" (cmd and
// PowerShell take .com before .exe). Project1.exe is a window program, so a
// prompt does not wait for it, and what it prints (--help, --version, a
// mistake on the command line) would land over the next prompt. This
// console program starts Project1.exe beside it with the same arguments and
// the console's handles, and waits: until it ends (its output and exit
// status are the command's), or until it shows its window, from which on
// the prompt is free again, as after starting any window program.
#include <windows.h>

#include <string>

namespace {

// The command line less its first word (the program's name as typed).
const wchar_t* ArgumentsAfterTheProgram(const wchar_t* Line)
{
    bool quoted = false;
    for (; *Line && (quoted || (*Line != L' ' && *Line != L'\t')); ++Line)
        if (*Line == L'"')
            quoted = !quoted;
    while (*Line == L' ' || *Line == L'\t')
        ++Line;
    return Line;
}

struct TWindowSearch {
    DWORD Process;
    bool Found;
};

BOOL CALLBACK IsProcessWindow(HWND Window, LPARAM Search)
{
    auto* search = reinterpret_cast<TWindowSearch*>(Search);
    DWORD process = 0;
    ::GetWindowThreadProcessId(Window, &process);
    if (process == search->Process && ::IsWindowVisible(Window)) {
        search->Found = true;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int wmain()
{
    wchar_t self[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
    if (length == 0 || length == std::size(self))
        return 2;
    std::wstring program(self, length);
    program.replace(program.size() - 4, 4, L".exe"); // Project1.com -> Project1.exe
    std::wstring line = L"\"" + program + L"\" " + ArgumentsAfterTheProgram(::GetCommandLineW());

    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started {};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
        const std::string message = "Project1: cannot start Project1.exe beside Project1.com\n";
        DWORD written = 0;
        ::WriteFile(startup.hStdError, message.data(), DWORD(message.size()), &written, nullptr);
        return 2;
    }
    ::CloseHandle(started.hThread);
    DWORD status = 0;
    for (;;) {
        if (::WaitForSingleObject(started.hProcess, 50) == WAIT_OBJECT_0) {
            ::GetExitCodeProcess(started.hProcess, &status);
            break;
        }
        TWindowSearch search { started.dwProcessId, false };
        ::EnumWindows(IsProcessWindow, reinterpret_cast<LPARAM>(&search));
        if (search.Found)
            break; // the window is up: the prompt is the user's again
    }
    ::CloseHandle(started.hProcess);
    return int(status);
}
