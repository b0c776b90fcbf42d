#include "import_state.h"

namespace quarrow {
namespace {

RowView ComputeRow(ImportState state, bool anyImporting) {
    return RowView{StatusText(state), state == Importing, state != NotFound && !anyImporting};
}

} // namespace

const wchar_t* StatusText(ImportState state) {
    switch (state) {
    case NotFound: return L"Not found";
    case Ready: return L"Ready to import";
    case Importing: return L"Importing files";
    case Imported: return L"Files imported";
    case Failed: return L"Import failed";
    }
    return L"";
}

DialogView ComputeDialogView(ImportState gog, ImportState steam, ImportState cd) {
    const bool anyImporting = gog == Importing || steam == Importing || cd == Importing;
    const bool anyImported = gog == Imported || steam == Imported || cd == Imported;
    return DialogView{
        ComputeRow(gog, anyImporting),
        ComputeRow(steam, anyImporting),
        ComputeRow(cd, anyImporting),
        !anyImporting,
        anyImported ? kMessageFilesPresent : kMessageFilesMissing,
    };
}

} // namespace quarrow
