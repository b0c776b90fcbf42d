#include "drives.h"

#include <windows.h>

#include "handles.h"

namespace quarrow {

std::wstring FirstDriveWhere(const DriveVisit& visit) {
    const win::ScopedThreadErrorMode quiet(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        const std::wstring root{letter, L':', L'\\'};
        const UINT type = GetDriveTypeW(root.c_str());
        if (type == DRIVE_UNKNOWN) continue;
        if (visit(root, type != DRIVE_NO_ROOT_DIR)) return root;
    }
    return {};
}

} // namespace quarrow
