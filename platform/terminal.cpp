#include "terminal.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace quarrow {

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

int TerminalColumns(std::FILE* stream) {
    constexpr int kUnknown = 80;
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &info)) return kUnknown;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size = {};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return kUnknown;
    const int columns = size.ws_col;
#endif
    return columns > 0 ? columns : kUnknown;
}

void IgnoreBrokenPipe() {
#ifndef _WIN32
    signal(SIGPIPE, SIG_IGN);
#endif
}

void PrintUtf8ToConsole() {
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#endif
}

} // namespace quarrow
