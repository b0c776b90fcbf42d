#pragma once
// Ctrl-C and SIGTERM (on Windows the console's Ctrl-C, Ctrl-Break and close
// events) become the running import's stop request, so that it removes what
// it was writing before the program ends. A second Ctrl-C ends the program
// at once.

namespace quarrow {

// Catches the signals while it lives. One at a time.
class InterruptCatcher {
public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    // True once a signal or event came; safe to poll from any thread.
    bool Requested() const;
    // The exit status after a stop: 128 and the signal's number (130 for
    // Ctrl-C, 143 for SIGTERM), 1 when the console window is being closed.
    int ExitStatus() const;
};

} // namespace quarrow
