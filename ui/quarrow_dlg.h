#pragma once
// The main dialog: a message line, one row for each source (the GOG image,
// the Steam image, the game disc) with its state shown over a marquee bar and
// an Install button, and Done. Every change of state goes through
// UpdateControls, which sets every control from the three states; a failed
// row's status text has a tooltip that says why it failed.

#include <string>

#include "control.h"
#include "dialog.h"
#include "import_state.h"
#include "import_workers.h"
#include "progress_with_text.h"
#include "tool_tip.h"

namespace quarrow {

class CQuarrowDlg : public win::Dialog {
public:
    CQuarrowDlg() noexcept;
    // A running import is asked to stop and waited for (by m_importWorker),
    // so nothing the dialog started outlives it.
    ~CQuarrowDlg() = default;

private:
    BOOL OnInitDialog();
    bool OnSysCommand(WPARAM command, LPARAM lParam);
    bool OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBnClickedInstallGog();
    void OnBnClickedInstallSteam();
    void OnBnClickedInstallCd();
    LRESULT OnImportSucceeded(WPARAM wParam, LPARAM lParam);
    LRESULT OnImportFailed(WPARAM wParam, LPARAM lParam);
    bool OnCloseRequested();

    void AttachControls();
    void AddAboutToSystemMenu();
    void BeginImport(ImportState& row, std::wstring& failure);
    void FinishImport(ImportState outcome);
    void UpdateControls();
    void ShowSourceState(const RowView& row, const std::wstring& failure, CProgressWithText& status,
                         win::Button& install) const;

    static const Entry kMessages[];

    HICON m_hIcon;
    ImportState m_gogState = NotFound;
    ImportState m_steamState = NotFound;
    ImportState m_cdState = NotFound;
    // The row whose import was started last; null before the first one.
    ImportState* m_pActiveState = nullptr;
    // Why each row's latest import failed, in the command line's words.
    std::wstring m_gogFailure;
    std::wstring m_steamFailure;
    std::wstring m_cdFailure;
    std::wstring* m_pActiveFailure = nullptr; // the active row's
    win::Control m_message;
    win::Button m_btnInstallGog;
    win::Button m_btnInstallSteam;
    win::Button m_btnInstallCd;
    CProgressWithText m_progressGog;
    CProgressWithText m_progressSteam;
    CProgressWithText m_progressCd;
    win::Button m_btnDone;
    win::ToolTip m_failureTip; // over the status controls
    std::wstring m_strCdRoot;
    // Last member: destroyed first, while everything a worker borrows still lives.
    ImportWorker m_importWorker;
};

} // namespace quarrow
