#pragma once
// The About box: the icon, the program's name and version, our copyright and
// credit lines and OK. OK, Enter, Escape and the close box end it.

#include "dialog.h"

namespace quarrow {

class CAboutDlg : public win::Dialog {
public:
    CAboutDlg() noexcept;
};

} // namespace quarrow
