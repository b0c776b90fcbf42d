#pragma once
// What the main dialog shows follows from the three rows' states alone. The
// rule lives here, apart from any window, so that it can be checked on every
// platform; the dialog only puts the result into its controls.

#include <cstdint>

namespace quarrow {

// The state of one source row.
enum ImportState : std::int32_t {
    NotFound = 0,
    Ready = 1,
    Importing = 2,
    Imported = 3,
    Failed = 4,
};

// One row as the dialog shows it.
struct RowView {
    const wchar_t* statusText;
    bool marqueeRunning;
    bool installEnabled;
    // The tooltip over the status text gives why the import failed; any
    // other state clears it.
    bool reasonShown;
};

// The whole dialog: the GOG, Steam and CD rows, the Done button and the
// message line above the rows.
struct DialogView {
    RowView gog;
    RowView steam;
    RowView cd;
    bool doneEnabled;
    const wchar_t* message;
};

inline constexpr wchar_t kMessageFilesMissing[] = L"Velmarc requires the level files from the original game to run";
inline constexpr wchar_t kMessageFilesPresent[] = L"Required files are now present";

// The status text of state; empty for a value outside the enumeration.
const wchar_t* StatusText(ImportState state);

// While any row imports every Install button and Done are locked, so that one
// import at a time runs and the dialog stays open for its report. The message
// line says the files are present once any row has been imported.
DialogView ComputeDialogView(ImportState gog, ImportState steam, ImportState cd);

} // namespace quarrow
