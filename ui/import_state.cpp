#include "import_state.h"

#include "ascii_wide.h"
#include "sources.h"

namespace quarrow {
namespace {

constexpr auto kNotFoundText = WidenAscii(kSourceNotFoundWords);
constexpr auto kReadyText = WidenAscii(kSourceReadyWords);

RowView ComputeRow(ImportState state, bool anyImporting) {
    return RowView{StatusText(state), state == Importing, state != NotFound && !anyImporting, state == Failed};
}

} // namespace

const wchar_t* StatusText(ImportState state) {
    switch (state) {
    case NotFound: return kNotFoundText.text;
    case Ready: return kReadyText.text;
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
