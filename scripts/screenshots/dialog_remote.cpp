// dialog_remote: works the running Quarrow dialog from outside, for the
// screenshot script. Built with mingw-w64 and run under Wine beside it.
//
//   dialog_remote wait-text ID TEXT   waits (up to 60 s) until control ID reads TEXT
//   dialog_remote click ID            presses the button ID
//   dialog_remote about               opens the About box from the system menu
//   dialog_remote close               closes the About box, else the dialog
//   dialog_remote post MESSAGE        posts MESSAGE (a number) to the dialog
//
// Exit status 0 when done, 1 when the dialog or the text did not appear.

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

constexpr int kWaitSteps = 600; // 100 ms each

HWND FindDialog(const wchar_t* caption) {
    for (int i = 0; i < kWaitSteps; ++i) {
        if (HWND window = FindWindowW(L"#32770", caption)) return window;
        Sleep(100);
    }
    return nullptr;
}

std::wstring ControlText(HWND dialog, int id) {
    wchar_t text[256] = {};
    SendDlgItemMessageW(dialog, id, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    return text;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring command = argv[1];
    if (command == L"close") {
        HWND about = FindWindowW(L"#32770", L"About Quarrow");
        HWND target = about != nullptr ? about : FindDialog(L"Quarrow");
        if (target == nullptr) return 1;
        PostMessageW(target, WM_COMMAND, IDCANCEL, 0);
        return 0;
    }
    HWND dialog = FindDialog(L"Quarrow");
    if (dialog == nullptr) return 1;
    if (command == L"about") {
        PostMessageW(dialog, WM_SYSCOMMAND, 0x0010, 0);
        return FindDialog(L"About Quarrow") != nullptr ? 0 : 1;
    }
    if (command == L"click" && argc == 3) {
        SendDlgItemMessageW(dialog, _wtoi(argv[2]), BM_CLICK, 0, 0);
        return 0;
    }
    if (command == L"post" && argc == 3) {
        return PostMessageW(dialog, static_cast<UINT>(std::wcstoul(argv[2], nullptr, 0)), 0, 0) ? 0 : 1;
    }
    if (command == L"wait-text" && argc == 4) {
        for (int i = 0; i < kWaitSteps; ++i) {
            if (ControlText(dialog, _wtoi(argv[2])) == argv[3]) return 0;
            Sleep(100);
        }
        return 1;
    }
    return 2;
}
