#include "Interruption.h"

#include <cstdlib>
#include <initializer_list>

#ifdef _WIN32

#include <windows.h>

#include <atomic>

namespace {

// The event that came (CTRL_C_EVENT is 0), or None.
constexpr DWORD None = 0xFFFFFFFF;
std::atomic<DWORD> Interruption { None };

// Runs on a thread of its own. Ctrl+C and Ctrl+Break only note the event;
// a closed console, a log-off or a shutdown end the process once the
// handler returns, so it waits (the system allows some seconds) while the
// export stops at its next check, removes its files and ends the process.
BOOL WINAPI NoteEvent(DWORD Event)
{
    DWORD expected = None;
    Interruption.compare_exchange_strong(expected, Event);
    if (Event == CTRL_CLOSE_EVENT || Event == CTRL_LOGOFF_EVENT || Event == CTRL_SHUTDOWN_EVENT)
        for (int waited = 0; waited < 400; ++waited)
            ::Sleep(10);
    return TRUE;
}

} // namespace

void NoteInterruptions()
{
    ::SetConsoleCtrlHandler(NoteEvent, TRUE);
}

bool Interrupted() { return Interruption.load() != None; }

void ThrowIfInterrupted()
{
    if (Interrupted())
        throw EInterrupted();
}

void EndByInterruption()
{
    // The status a console program ended by Ctrl+C has on Windows.
    ::ExitProcess(0xC000013A);
}

#else

#include <signal.h>

namespace {

volatile sig_atomic_t Interruption = 0;

void NoteSignal(int Signal) { Interruption = Signal; }

} // namespace

void NoteInterruptions()
{
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // writes go on; the next check stops the export
    for (int signal : { SIGINT, SIGTERM, SIGHUP })
        ::sigaction(signal, &action, nullptr);
}

bool Interrupted() { return Interruption != 0; }

void ThrowIfInterrupted()
{
    if (Interrupted())
        throw EInterrupted();
}

void EndByInterruption()
{
    const int signal = Interruption;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    std::_Exit(128 + signal); // the default action ends the program first
}

#endif
