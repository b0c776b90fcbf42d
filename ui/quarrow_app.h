#pragma once
// The application: registers the common controls and runs the main dialog
// as the application's main window. The program lasts as long as the dialog.

#include <windows.h>

namespace quarrow {

class CQuarrowApp {
public:
    // Runs the main dialog to its end. Always FALSE: no message loop of the
    // application's own follows.
    BOOL InitInstance();
};

extern CQuarrowApp theApp;

} // namespace quarrow
