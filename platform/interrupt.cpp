#include "interrupt.h"

#include <atomic>

#ifdef _WIN32
#include <signal.h>
#include <windows.h>
#else
#include <signal.h>
#endif

namespace quarrow {
namespace {

// kNone, kClosing, or the number of the signal that asked (Ctrl-C's SIGINT
// on Windows too). Written by a signal handler or the console's handler
// thread.
enum Request : int { kNone = 0, kClosing = -1 };

std::atomic<int> g_request{kNone};
static_assert(std::atomic<int>::is_always_lock_free);

#ifdef _WIN32

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: {
        int none = kNone;
        // The second press goes on to the default handler, which ends the program.
        return g_request.compare_exchange_strong(none, SIGINT) ? TRUE : FALSE;
    }
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        g_request = kClosing;
        // Returning lets Windows end the process at once; waiting here gives
        // the import time to remove its temporary file and the main thread
        // to exit, which ends this thread too. Windows stops waiting after
        // a few seconds.
        Sleep(INFINITE);
        return TRUE;
    default: return FALSE;
    }
}

#else

struct sigaction g_previousInt;
struct sigaction g_previousTerm;

extern "C" void OnSignal(int signalNumber) {
    int none = kNone;
    if (!g_request.compare_exchange_strong(none, signalNumber)) {
        // Asked twice: end now, as if nothing had caught the signal.
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
    }
}

#endif

} // namespace

InterruptCatcher::InterruptCatcher() {
    g_request = kNone;
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a stop interrupts a call that waits (EINTR) instead of
    // starting it again, so it is seen at once.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &g_previousInt);
    sigaction(SIGTERM, &action, &g_previousTerm);
#endif
}

InterruptCatcher::~InterruptCatcher() {
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
#else
    sigaction(SIGINT, &g_previousInt, nullptr);
    sigaction(SIGTERM, &g_previousTerm, nullptr);
#endif
}

bool InterruptCatcher::Requested() const {
    return g_request != kNone;
}

int InterruptCatcher::ExitStatus() const {
    const int request = g_request;
    // As a shell reports a program a signal ended: 130 for Ctrl-C, 143 for
    // SIGTERM.
    return request == kClosing ? 1 : 128 + request;
}

} // namespace quarrow
