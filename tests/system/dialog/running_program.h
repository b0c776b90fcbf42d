#pragma once
// A Windows program started by a test and looked at from outside, through
// its windows only, as a user or a screen reader would: window texts by
// WM_GETTEXT, enabled states, clicks by BM_CLICK, keys and commands posted.
// Every wait gives up after a minute, which only a hung program reaches.

#include <windows.h>

#include <string>
#include <vector>

namespace quarrow::test {

class RunningProgram {
public:
    // Starts program with workingDir (UTF-8) as its current directory.
    RunningProgram(const std::wstring& program, const std::string& workingDir);
    // Ends the program if it still runs, so a failed test leaves nothing.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return m_process.hProcess != nullptr; }

    // The process's visible top-level dialog with this caption; null when
    // there is none.
    HWND FindDialog(const wchar_t* caption) const;
    // The same, waiting for it to appear.
    HWND WaitForDialog(const wchar_t* caption) const;
    // Waits for the process to end; false when it still runs.
    bool WaitForExit() const;
    bool Running() const;
    DWORD ExitCode() const;
    // The tip that owner's tooltip gives over its control, read as a screen
    // reader reads it: TTM_GETTEXTW, with the tool and the text in the
    // program's own memory. "(no tooltip)" when owner has none.
    std::wstring ToolTipText(HWND owner, HWND control) const;

private:
    PROCESS_INFORMATION m_process{};
};

// Polls until done() holds; false when it still does not after a minute.
template <typename Done>
bool WithinAMinute(Done done) {
    for (int i = 0; i < 1200; ++i) {
        if (done()) return true;
        Sleep(50);
    }
    return false;
}

// A window's text as WM_GETTEXT gives it.
std::wstring WindowText(HWND window);
std::wstring ControlText(HWND dialog, int id);
bool ControlEnabled(HWND dialog, int id);
// The texts of all child windows, in their order.
std::vector<std::wstring> ChildTexts(HWND dialog);
// BM_CLICK on a button; returns once the dialog has handled the click.
bool Click(HWND dialog, int id);
// A key press where the keyboard would deliver it: to the window with the
// focus in the window's thread or, when none has it, to the active window
// as a system key, as Windows does.
bool PressKey(HWND window, WPARAM key);

} // namespace quarrow::test
