#pragma once
// The imports of the dialog, each on a worker thread of its own. A worker
// writes into the current working directory and reports its end by exactly
// one message posted to the application's main window (main_window.h):
// WM_IMPORT_SUCCEEDED or WM_IMPORT_FAILED, with wParam and lParam 0, and never
// sooner than 2000 ms after it started unless it was asked to stop. Nothing
// else comes back from a worker but why a failed import failed, which it
// leaves in its ImportWorker before it posts (Failure).

#include <windows.h>

#include <string>

#include "handles.h"

namespace quarrow {

inline constexpr UINT WM_IMPORT_SUCCEEDED = WM_USER + 100;
inline constexpr UINT WM_IMPORT_FAILED = WM_USER + 101;

// How long a worker waits after its work before it reports, so that the
// dialog's "Importing files" can be seen even when an import ends at once.
inline constexpr DWORD kImportReportDelayMs = 2000;

// Thread procedures for _beginthreadex. param is an WorkerTask (declared in
// import_workers.cpp) that the thread takes over and deletes. Both always
// return 0.
unsigned __stdcall ImageImportThread(void* param);
unsigned __stdcall CdImportThread(void* param);

// Runs one import at a time and can ask it to stop. The dialog owns one;
// destroying it stops the running import and waits for its thread, so
// nothing it started outlives it.
//
// Every Start call is answered by exactly one completion message, also when
// it returns false: an empty path, or one that no UTF-8 text can hold (a lone
// surrogate), fails on the worker, after the usual pause; a thread that cannot be
// started, or a start while another import still runs, posts
// WM_IMPORT_FAILED at once. An import that was asked to stop counts as
// failed; files it completed stay, a file it was writing does not appear.
class ImportWorker {
public:
    ImportWorker();
    ~ImportWorker();
    ImportWorker(const ImportWorker&) = delete;
    ImportWorker& operator=(const ImportWorker&) = delete;

    // Extracts DATA and FMV from the raw CD image at imagePath.
    bool StartImageImport(std::wstring imagePath);
    // Copies DATA and then FMV from the game disc whose root is root ("D:\").
    bool StartCdImport(std::wstring root);

    // Asks the running import to stop; it then ends quickly, its 2000 ms
    // pause included. No effect when nothing runs.
    void RequestStop();
    // Waits until the running import's thread has ended.
    void Wait();
    // True while a started import's thread has not ended.
    bool Running() const;
    // True once the latest import has posted its report (or is about to):
    // a completion message that comes before then was sent by someone else.
    bool Reported() const;
    // Why the latest import failed, in the command line's words
    // (import_failure.h). The worker writes it before it reports; read it
    // once Wait has returned after the report.
    const std::string& Failure() const;

private:
    enum class Kind { Image, Disc };
    bool Start(Kind kind, const std::wstring& source);

    win::KernelHandle m_stop;     // manual-reset event, set by RequestStop
    win::KernelHandle m_reported; // manual-reset event, set by the worker just before it posts
    win::KernelHandle m_thread; // the latest worker thread
    std::string m_failure;      // written by the latest worker, see Failure
};

} // namespace quarrow
