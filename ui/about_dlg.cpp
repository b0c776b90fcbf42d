#include "about_dlg.h"

#include "resource.h"

namespace quarrow {

CAboutDlg::CAboutDlg() noexcept : Dialog(IDD_ABOUTBOX, {}) {}

} // namespace quarrow
