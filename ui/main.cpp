// Quarrow.exe: the Windows dialog program.

#include <windows.h>

#include "quarrow_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // A drive without a medium makes the disc search fail quietly instead of
    // asking the user to insert one.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    quarrow::theApp.InitInstance();
    return 0;
}
