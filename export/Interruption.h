#pragma once
// Ctrl+C (SIGINT), SIGTERM and SIGHUP during an export; on Windows Ctrl+C,
// Ctrl+Break and a closed console. The handler only notes the event; the export stops at its next check by throwing, so that
// every temporary file and folder goes away as on any other failure, and
// the program then ends by the same signal, with the status a shell expects.
#include <stdexcept>

class EInterrupted : public std::runtime_error {
public:
    EInterrupted()
        : std::runtime_error("interrupted")
    {
    }
};

// Installs the handlers; until then the signals end the program at once.
void NoteInterruptions();
// Whether one of the signals has come (for work that must close what it
// holds before it stops).
bool Interrupted();
// Throws EInterrupted once one of the signals has come.
void ThrowIfInterrupted();
// Ends the program by the signal that came, as if it had not been caught.
[[noreturn]] void EndByInterruption();
