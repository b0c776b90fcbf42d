#include "quarrow_app.h"

#include <commctrl.h>

#include "quarrow_dlg.h"

namespace quarrow {

CQuarrowApp theApp;

BOOL CQuarrowApp::InitInstance() {
    // The progress bar among the common control classes must be registered
    // before any dialog is created.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    CQuarrowDlg dialog;
    dialog.BecomeMainWindowWhenShown(); // the import workers report to it
    dialog.DoModal();
    // Leaving here destroys the dialog, which stops and waits for a running
    // import before the process ends.
    return FALSE;
}

} // namespace quarrow
