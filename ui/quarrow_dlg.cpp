#include "quarrow_dlg.h"

#include "about_dlg.h"
#include "file_search.h"
#include "resource.h"
#include "utf8.h"
#include "win_sources.h"

namespace quarrow {
namespace {

// Milliseconds between two steps of a running marquee.
constexpr UINT kMarqueeStepMs = 10;

} // namespace

const win::Dialog::Entry CQuarrowDlg::kMessages[] = {
    win::OnMessage<Dialog>(WM_INITDIALOG, win::Route<&CQuarrowDlg::OnInitDialog>),
    win::OnMessage<Dialog>(WM_SYSCOMMAND, win::Route<&CQuarrowDlg::OnSysCommand>),
    win::OnMessage<Dialog>(WM_PAINT, win::Route<&CQuarrowDlg::OnPaint>),
    win::OnMessage<Dialog>(WM_QUERYDRAGICON, win::Route<&CQuarrowDlg::OnQueryDragIcon>),
    win::OnClicked<Dialog>(IDC_INSTALL_GOG, win::Route<&CQuarrowDlg::OnBnClickedInstallGog>),
    win::OnClicked<Dialog>(IDC_INSTALL_STEAM, win::Route<&CQuarrowDlg::OnBnClickedInstallSteam>),
    win::OnClicked<Dialog>(IDC_INSTALL_CD, win::Route<&CQuarrowDlg::OnBnClickedInstallCd>),
    win::OnMessage<Dialog>(WM_IMPORT_SUCCEEDED, win::Route<&CQuarrowDlg::OnImportSucceeded>),
    win::OnMessage<Dialog>(WM_IMPORT_FAILED, win::Route<&CQuarrowDlg::OnImportFailed>),
    win::OnClicked<Dialog>(IDCANCEL, win::Route<&CQuarrowDlg::OnCloseRequested>),
};

CQuarrowDlg::CQuarrowDlg() noexcept
    : Dialog(IDD_QUARROW_DIALOG, kMessages),
      m_hIcon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))) {}

BOOL CQuarrowDlg::OnInitDialog() {
    AttachControls();
    AddAboutToSystemMenu();
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    m_gogState = NotFound;
    m_steamState = NotFound;
    m_cdState = NotFound;
    if (FileSearchFinds(GetGogImagePath())) m_gogState = Ready;
    if (FileSearchFinds(GetSteamImagePath())) m_steamState = Ready;
    const std::wstring root = FindDiscRoot();
    if (!root.empty()) {
        m_strCdRoot = root;
        m_cdState = Ready;
    }

    // The system then paints each status control double-buffered, so the
    // text does not flicker over the running marquee.
    m_progressGog.AddExtendedStyle(WS_EX_COMPOSITED);
    m_progressSteam.AddExtendedStyle(WS_EX_COMPOSITED);
    m_progressCd.AddExtendedStyle(WS_EX_COMPOSITED);

    UpdateControls();
    return TRUE; // the focus goes to the first tab stop, Done
}

void CQuarrowDlg::AttachControls() {
    const HWND dialog = Handle();
    m_message.Attach(dialog, IDC_MESSAGE);
    m_btnInstallGog.Attach(dialog, IDC_INSTALL_GOG);
    m_btnInstallSteam.Attach(dialog, IDC_INSTALL_STEAM);
    m_btnInstallCd.Attach(dialog, IDC_INSTALL_CD);
    m_progressGog.Attach(dialog, IDC_PROGRESS_GOG);
    m_progressSteam.Attach(dialog, IDC_PROGRESS_STEAM);
    m_progressCd.Attach(dialog, IDC_PROGRESS_CD);
    m_btnDone.Attach(dialog, IDOK);
    // The status controls keep their state text as window text, which
    // screen readers read; the reason is the tooltip's.
    if (m_failureTip.Create(dialog)) {
        for (const CProgressWithText* status : {&m_progressGog, &m_progressSteam, &m_progressCd}) {
            m_failureTip.AddTool(status->Handle());
        }
    }
}

void CQuarrowDlg::AddAboutToSystemMenu() {
    const HMENU menu = GetSystemMenu(Handle(), FALSE);
    if (menu == nullptr) return;
    const wchar_t* text = nullptr;
    // Length 0 asks for a read-only pointer to the resource's own text.
    const int length = LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) return;
    const std::wstring about(text, static_cast<std::size_t>(length));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, about.c_str());
}

bool CQuarrowDlg::OnSysCommand(WPARAM command, LPARAM) {
    if ((static_cast<UINT>(command) & 0xFFF0) != IDM_ABOUTBOX) return false; // the system's own command
    CAboutDlg about;
    about.DoModal(Handle());
    return true;
}

bool CQuarrowDlg::OnPaint() {
    if (!IsIconic(Handle())) return false; // the dialog paints itself as usual
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(Handle(), &paint);
    SendMessageW(Handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    RECT client{};
    GetClientRect(Handle(), &client);
    const int x = (client.right - client.left - iconWidth + 1) / 2;
    const int y = (client.bottom - client.top - iconHeight + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
    EndPaint(Handle(), &paint);
    return true;
}

HCURSOR CQuarrowDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

void CQuarrowDlg::OnBnClickedInstallGog() {
    BeginImport(m_gogState, m_gogFailure);
    // The path as the registry gives it now, not as it was at start.
    if (!m_importWorker.StartImageImport(GetGogImagePath())) FinishImport(Failed);
}

void CQuarrowDlg::OnBnClickedInstallSteam() {
    BeginImport(m_steamState, m_steamFailure);
    if (!m_importWorker.StartImageImport(GetSteamImagePath())) FinishImport(Failed);
}

void CQuarrowDlg::OnBnClickedInstallCd() {
    BeginImport(m_cdState, m_cdFailure);
    // The disc found at start; a disc inserted since is not looked for.
    if (!m_importWorker.StartCdImport(m_strCdRoot)) FinishImport(Failed);
}

LRESULT CQuarrowDlg::OnImportSucceeded(WPARAM, LPARAM) {
    FinishImport(Imported);
    return 0;
}

LRESULT CQuarrowDlg::OnImportFailed(WPARAM, LPARAM) {
    FinishImport(Failed);
    return 0;
}

bool CQuarrowDlg::OnCloseRequested() {
    // Escape, the close box, Alt+F4 and the system menu's Close all come as
    // IDCANCEL (Done is disabled while an import runs). The import is told
    // to stop now, not when the window is finally gone, which can take a
    // while; the dialog then ends as usual.
    m_importWorker.RequestStop();
    return false;
}

void CQuarrowDlg::BeginImport(ImportState& row, std::wstring& failure) {
    m_pActiveState = &row;
    m_pActiveFailure = &failure;
    row = Importing;
    UpdateControls();
}

void CQuarrowDlg::FinishImport(ImportState outcome) {
    // Any program can post these messages: one that comes while no import
    // runs (before the first, or a second report of the same one), or before
    // the running worker has reported, changes nothing. A worker that failed
    // to start has already been reported.
    if (m_pActiveState == nullptr || *m_pActiveState != Importing || !m_importWorker.Reported()) return;
    // The worker posts its report as its last step; let its thread end, so
    // that an Install click right after the report finds no import running.
    m_importWorker.Wait();
    *m_pActiveState = outcome;
    // The thread has ended: what it left is complete.
    *m_pActiveFailure = outcome == Failed ? WideFromUtf8(m_importWorker.Failure()) : std::wstring();
    UpdateControls();
}

void CQuarrowDlg::UpdateControls() {
    const DialogView view = ComputeDialogView(m_gogState, m_steamState, m_cdState);
    ShowSourceState(view.gog, m_gogFailure, m_progressGog, m_btnInstallGog);
    ShowSourceState(view.steam, m_steamFailure, m_progressSteam, m_btnInstallSteam);
    ShowSourceState(view.cd, m_cdFailure, m_progressCd, m_btnInstallCd);
    m_btnDone.Enable(view.doneEnabled);
    m_message.SetText(view.message);
    // Disabling the focused Install button leaves the dialog without focus,
    // and then Escape no longer reaches it: the message line takes the focus.
    if (GetFocus() == nullptr && GetActiveWindow() == Handle()) SetFocus(m_message.Handle());
}

void CQuarrowDlg::ShowSourceState(const RowView& row, const std::wstring& failure, CProgressWithText& status,
                                  win::Button& install) const {
    status.SetText(row.statusText);
    m_failureTip.SetText(status.Handle(), row.reasonShown ? failure.c_str() : L"");
    status.SetMarquee(row.marqueeRunning, kMarqueeStepMs);
    install.Enable(row.installEnabled);
}

} // namespace quarrow
