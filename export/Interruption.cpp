#include "Interruption.h"

#include <signal.h>

#include <cstdlib>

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

void ThrowIfInterrupted()
{
    if (Interruption != 0)
        throw EInterrupted();
}

void EndByInterruption()
{
    const int signal = Interruption;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    std::_Exit(128 + signal); // the default action ends the program first
}
