/*
 * Starts a program and works its dialogs from another process. RunningProgram holds the process
 * handles for its lifetime, and its process id narrows the dialog search. The window handles it
 * finds go to the free functions below, which send or post messages and need no RunningProgram.
 * Sent messages carry a timeout, and functions that return text report failures as words in
 * parentheses, so a failed comparison shows the reason.
 */
#include "running_program.h"

#include <commctrl.h>

#include <iterator>

#include "utf8.h"

namespace quarrow::test {
namespace {

constexpr UINT kMinuteMs = 60000;

struct DialogSearch {
    DWORD processId;
    const wchar_t* caption;
    HWND found;
};

// Returns FALSE at the first match, which ends the enumeration. WindowText comes last in the
// condition because it sends a message: only visible dialogs of the wanted process are asked, so a
// hung window of another program cannot delay the search. #32770 is the system's dialog class.
BOOL CALLBACK OnTopLevelWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<DialogSearch*>(param);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (processId == search->processId && IsWindowVisible(window) && std::wstring(className) == L"#32770" &&
        WindowText(window) == search->caption) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

struct ToolTipSearch {
    HWND owner;
    HWND found;
};

// A tooltip is a top-level window tied to its window by ownership, so EnumWindows reaches it and
// GW_OWNER identifies it.
BOOL CALLBACK OnToolTip(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<ToolTipSearch*>(param);
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    if (GetWindow(window, GW_OWNER) == search->owner && std::wstring(className) == TOOLTIPS_CLASSW) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// A tool and room for its text, as the program reads them.
struct RemoteTool {
    TTTOOLINFOW tool;
    wchar_t text[INFOTIPSIZE];
};

BOOL CALLBACK OnChild(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(WindowText(window));
    return TRUE;
}

} // namespace

RunningProgram::RunningProgram(const std::wstring& program, const std::string& workingDir) {
    // Quoted so that a path with spaces stays one argument; a local string because CreateProcessW
    // may write into this buffer.
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        WideFromUtf8(workingDir).c_str(), &startup, &m_process)) {
        // Null handles make Started() false, which the destructor and the waits check first.
        m_process = {};
    }
}

RunningProgram::~RunningProgram() {
    if (!Started()) return;
    if (Running()) {
        TerminateProcess(m_process.hProcess, 1);
        // Termination is asynchronous; without the wait the process could outlive this object.
        WaitForSingleObject(m_process.hProcess, kMinuteMs);
    }
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

HWND RunningProgram::FindDialog(const wchar_t* caption) const {
    DialogSearch search{m_process.dwProcessId, caption, nullptr};
    EnumWindows(OnTopLevelWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND RunningProgram::WaitForDialog(const wchar_t* caption) const {
    HWND found = nullptr;
    // Once the program has ended no dialog can appear, so the wait stops early with null.
    WithinAMinute([&] { return !Running() || (found = FindDialog(caption)) != nullptr; });
    return found;
}

bool RunningProgram::WaitForExit() const {
    return Started() && WaitForSingleObject(m_process.hProcess, kMinuteMs) == WAIT_OBJECT_0;
}

bool RunningProgram::Running() const {
    return Started() && WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT;
}

DWORD RunningProgram::ExitCode() const {
    // Stays STILL_ACTIVE (259) when the query fails, and is also the result while the program
    // runs, so call WaitForExit first.
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

std::wstring RunningProgram::ToolTipText(HWND owner, HWND control) const {
    ToolTipSearch search{owner, nullptr};
    EnumWindows(OnToolTip, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) return L"(no tooltip)";
    const HANDLE process = m_process.hProcess;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(RemoteTool), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (remote == nullptr) return L"(no memory in the program)";
    auto* remoteTool = static_cast<RemoteTool*>(remote);
    RemoteTool local{};
    local.tool.cbSize = sizeof local.tool;
    local.tool.hwnd = owner;
    local.tool.uId = reinterpret_cast<UINT_PTR>(control);
    // An address in the program's memory, since the tooltip writes the text there. This process
    // only computes it and must not dereference it.
    local.tool.lpszText = remoteTool->text;
    std::wstring text = L"(not read)";
    DWORD_PTR ignored = 0;
    if (WriteProcessMemory(process, remote, &local, sizeof local, nullptr) &&
        SendMessageTimeoutW(search.found, TTM_GETTEXTW, INFOTIPSIZE, reinterpret_cast<LPARAM>(&remoteTool->tool),
                            SMTO_ABORTIFHUNG, kMinuteMs, &ignored) &&
        ReadProcessMemory(process, remote, &local, sizeof local, nullptr)) {
        local.text[INFOTIPSIZE - 1] = L'\0';
        text = local.text;
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return text;
}

std::wstring WindowText(HWND window) {
    wchar_t buffer[512] = {};
    DWORD_PTR copied = 0;
    // A program that hangs or lies in the debugger answers nothing: give up at once.
    if (!SendMessageTimeoutW(window, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer),
                             SMTO_ABORTIFHUNG, kMinuteMs, &copied)) {
        return L"(no answer)";
    }
    // The count leaves out the terminator: text beyond 511 characters is cut.
    return std::wstring(buffer, copied);
}

std::wstring ControlText(HWND dialog, int id) {
    const HWND control = GetDlgItem(dialog, id);
    return control == nullptr ? L"(no control)" : WindowText(control);
}

bool ControlEnabled(HWND dialog, int id) {
    const HWND control = GetDlgItem(dialog, id);
    return control != nullptr && IsWindowEnabled(control);
}

std::vector<std::wstring> ChildTexts(HWND dialog) {
    std::vector<std::wstring> texts;
    // Reaches nested children too, not just direct ones.
    EnumChildWindows(dialog, OnChild, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

bool Click(HWND dialog, int id) {
    const HWND button = GetDlgItem(dialog, id);
    DWORD_PTR ignored = 0;
    // If the click opens a modal dialog, this blocks until that dialog closes or the timeout
    // passes.
    return button != nullptr &&
           SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, kMinuteMs, &ignored) != 0;
}

bool PressKey(HWND window, WPARAM key) {
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread)) return false;
    if (thread.hwndFocus != nullptr) {
        // Posted, so true means queued, not yet handled.
        return PostMessageW(thread.hwndFocus, WM_KEYDOWN, key, 1) && PostMessageW(thread.hwndFocus, WM_KEYUP, key, 1);
    }
    const HWND active = thread.hwndActive != nullptr ? thread.hwndActive : window;
    return PostMessageW(active, WM_SYSKEYDOWN, key, 1) && PostMessageW(active, WM_SYSKEYUP, key, 1);
}

} // namespace quarrow::test
