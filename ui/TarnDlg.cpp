/*
 * The main dialog: each of its two groups reads its fields on the dialog's thread and hands one
 * CTextFileEditor operation to runOperation. runOperation runs it on a worker thread behind a
 * progress box and shows the held messages afterwards. OnInitDialog adds the system-menu items,
 * fills both file fields from a start file, and starts the update check, whose offer decides
 * whether the advertisement panel loads. Focus handlers move the default button to the focused
 * group, and dropped files go to the group under the drop point. m_mayClose, when set, can keep
 * the dialog from closing.
 */
#include "ui/TarnDlg.h"

#include <cstdint>
#include <string>
#include <utility>

#include "platform/AppName.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ProgressBox.h"
#include "platform/Shell.h"
#include "platform/WaitCursor.h"
#include "site/SiteGlobals.h"
#include "site/UpdateCheck.h"
#include "textops/Report.h"
#include "ui/AboutDlg.h"
#include "ui/DialogTemplates.h"
#include "ui/HeldMessageSink.h"
#include "ui/MainIcon.h"
#include "ui/MessageBoxSink.h"
#include "ui/OperationProgress.h"
#include "ui/Resource.h"
#include "ui/TextFileEditor.h"
#include "ui/UpdateOffer.h"
#include "version/Version.h"

namespace {

// The advertisement page, built in at compile time.
constexpr char kAdPageUrl[] = TARN_AD_URL;

// The fetch-and-offer pair shared by every dialog is built on first use from the site address and
// the application name. SetUpdateCheck can replace it.
CTarnDlg::UpdateCheck& updateCheck()
{
    static CTarnDlg::UpdateCheck check{
        [](std::stop_token stop) { return FetchPublishedVersion(g_strSiteUrl, AfxGetAppName(), stop); },
        [](const std::optional<std::string>& published) { return OfferUpdate(published); },
    };
    return check;
}

// Runs one file operation of `editor`'s on a worker thread behind the
// progress box, with the busy cursor, then shows what the dialog shows of its
// outcome (textops/Report.h): the worker's messages while the busy cursor is
// still up, then, once the operation is over, the closing box where one follows.
void runOperation(CWnd* owner, const std::string& path, const std::function<void(CTextFileEditor&)>& operation)
{
    MessageBoxSink boxes;
    HeldMessageSink held;
    // The editor reports to held, not to boxes, because no box can be shown on the worker thread;
    // its messages wait until the operation ends.
    CTextFileEditor editor(held);
    {
        CWaitCursor wait;
        CProgressBox progress(path, owner);
        OperationProgress follow(progress);
        editor.SetProgress(&follow);
        try {
            progress.Run([&] { operation(editor); });
        } catch (...) {
            // Messages gathered before a failure are still shown, in order, before the exception
            // goes on to the caller.
            held.handOn(boxes);
            throw;
        }
        // These are shown inside the block, while the busy cursor is still up; the closing box
        // below comes only after the cursor and the progress box are gone.
        held.handOn(boxes);
    }
    const textops::Report& report = editor.LastReport();
    // Only a report with closingShown set gets a closing box, shown with the exclamation icon.
    if (report.closingShown)
        AfxMessageBox(report.closing, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

// The window icon is loaded from the same images the About box shows.
CTarnDlg::CTarnDlg(CWnd* pParent) : CDialog(MainDialogTemplate(), pParent), m_hIcon(AfxLoadIcon(MainFrameIcon()))
{
}

CTarnDlg::~CTarnDlg() = default;

// Swaps in a new pair for each dialog whose OnInitDialog runs later, and returns the old pair so a
// caller can put it back.
CTarnDlg::UpdateCheck CTarnDlg::SetUpdateCheck(UpdateCheck check)
{
    return std::exchange(updateCheck(), std::move(check));
}

void CTarnDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_APPEND_IFABSENT, m_chkAppendIfAbsent);
    DDX_Control(pDX, IDC_APPEND_FILE, m_editAppendFile);
    DDX_Control(pDX, IDC_APPEND_TEXT, m_editAppendText);
    DDX_Control(pDX, IDC_APPEND_MATCHCASE, m_chkAppendMatchCase);
    DDX_Control(pDX, IDC_REPLACE_MATCHCASE, m_chkReplaceMatchCase);
    DDX_Control(pDX, IDC_FIND_TEXT, m_editFind);
    DDX_Control(pDX, IDC_REPLACE_TEXT, m_editReplace);
    DDX_Control(pDX, IDC_REPLACE_FILE, m_editReplaceFile);
    DDX_Control(pDX, IDC_AD_BROWSER, m_browser);
}

const MessageMap* CTarnDlg::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnWmSysCommand(&CTarnDlg::OnSysCommand),
        OnBnClicked(IDC_FIND_REPLACE, &CTarnDlg::OnFindReplace),
        OnBnClicked(IDC_BROWSE_REPLACE, &CTarnDlg::OnBrowseReplaceFile),
        OnBnClicked(IDC_BROWSE_APPEND, &CTarnDlg::OnBrowseAppendFile),
        OnBnClicked(IDC_APPEND_BUTTON, &CTarnDlg::OnAppend),
        OnBnClicked(IDC_VISIT_SITE, &CTarnDlg::OnVisitSite),
        // Enter in an edit or on a check box presses its group's button.
        OnEnSetFocus(IDC_REPLACE_FILE, &CTarnDlg::OnReplaceGroupFocus),
        OnEnSetFocus(IDC_FIND_TEXT, &CTarnDlg::OnReplaceGroupFocus),
        OnEnSetFocus(IDC_REPLACE_TEXT, &CTarnDlg::OnReplaceGroupFocus),
        OnBnSetFocus(IDC_REPLACE_MATCHCASE, &CTarnDlg::OnReplaceGroupFocus),
        OnEnSetFocus(IDC_APPEND_FILE, &CTarnDlg::OnAppendGroupFocus),
        OnEnSetFocus(IDC_APPEND_TEXT, &CTarnDlg::OnAppendGroupFocus),
        OnBnSetFocus(IDC_APPEND_MATCHCASE, &CTarnDlg::OnAppendGroupFocus),
        OnBnSetFocus(IDC_APPEND_IFABSENT, &CTarnDlg::OnAppendGroupFocus),
        OnEnKillFocus(IDC_REPLACE_FILE, &CTarnDlg::OnGroupKillFocus),
        OnEnKillFocus(IDC_FIND_TEXT, &CTarnDlg::OnGroupKillFocus),
        OnEnKillFocus(IDC_REPLACE_TEXT, &CTarnDlg::OnGroupKillFocus),
        OnBnKillFocus(IDC_REPLACE_MATCHCASE, &CTarnDlg::OnGroupKillFocus),
        OnEnKillFocus(IDC_APPEND_FILE, &CTarnDlg::OnGroupKillFocus),
        OnEnKillFocus(IDC_APPEND_TEXT, &CTarnDlg::OnGroupKillFocus),
        OnBnKillFocus(IDC_APPEND_MATCHCASE, &CTarnDlg::OnGroupKillFocus),
        OnBnKillFocus(IDC_APPEND_IFABSENT, &CTarnDlg::OnGroupKillFocus),
        OnWmDropFiles(&CTarnDlg::OnDropFiles),
    };
    // The map is built once and chained to CDialog's map, so any message with no entry here goes
    // to the base class.
    static const MessageMap map{CDialog::GetThisMessageMap(), entries};
    return &map;
}

bool CTarnDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    if (CMenu* pSysMenu = GetSystemMenu(false)) {
        const std::string strAboutMenu = LoadResourceString(IDS_ABOUTBOX);
        // The separator and both items are added only when the About string exists. 批量替换 also
        // needs m_openBatchReplace to be set before this runs.
        if (!strAboutMenu.empty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            if (m_openBatchReplace)
                pSysMenu->AppendMenu(MF_STRING, IDM_BATCHREPLACE, LoadResourceString(IDS_BATCHREPLACE));
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);

    g_strVersion = kTarnVersion;

    // Files come from the desktop too: dropped on a group, or named on the
    // command line.
    DragAcceptFiles();
    // A file named at start fills both file fields, so either operation can use it at once.
    if (!m_strStartFile.empty()) {
        m_editReplaceFile.SetWindowTextFromFileName(m_strStartFile);
        m_editAppendFile.SetWindowTextFromFileName(m_strStartFile);
    }

    // The site is asked while the dialog is up and working; the panel starts
    // once the answer has been dealt with.
    const UpdateCheck check = updateCheck();
    // The fetch gets a stop token and stores the published version in m_strPublished; the second
    // function hands that to offer, and the panel starts only when offer returns true. Both
    // lambdas hold copies taken from updateCheck() above, so a later SetUpdateCheck leaves this
    // dialog's check unchanged.
    m_updateCheck.Start([this, fetch = check.fetch](std::stop_token stop) { m_strPublished = fetch(stop); },
                        [this, offer = check.offer] {
                            // After the user chose to download a new version the
                            // panel stays blank; the dialog works as usual.
                            if (offer(m_strPublished))
                                StartPanel();
                        },
                        this);
    return true;
}

void CTarnDlg::StartPanel()
{
    // Silent keeps the browser from popping up dialog boxes of its own while the page loads.
    m_browser.put_Silent(true);
    m_browser.Navigate(kAdPageUrl, nullptr, nullptr, nullptr, nullptr);
}

void CTarnDlg::OnSysCommand(unsigned nID, std::intptr_t lParam)
{
    // The system uses the low four bits of a system-menu command, so they are masked off; both IDM
    // values have them clear (0x0010, 0x0020).
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else if ((nID & 0xFFF0) == IDM_BATCHREPLACE && m_openBatchReplace) {
        // The batch item exists only when m_openBatchReplace is set, and it is checked again here
        // before the call.
        m_openBatchReplace();
    } else {
        // Every other command, such as move or close, goes on to the default handling.
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CTarnDlg::OnOK()
{
    // m_mayClose can veto closing, and returning without calling the base keeps the dialog open.
    // OnCancel applies the same check for Escape and the close box.
    if (m_mayClose && !m_mayClose())
        return;
    CDialog::OnOK();
}

void CTarnDlg::OnCancel()
{
    if (m_mayClose && !m_mayClose())
        return;
    CDialog::OnCancel();
}

void CTarnDlg::OnFindReplace()
{
    // All fields are read here, on the dialog's thread; the lambda below uses them by reference
    // while runOperation runs.
    const bool matchCase = m_chkReplaceMatchCase.GetCheck() == BST_CHECKED;
    std::string path;
    std::string find;
    std::string replace;
    m_editReplaceFile.GetWindowTextAsFileName(path);
    m_editFind.GetWindowText(find);
    m_editReplace.GetWindowText(replace);

    runOperation(this, path, [&](CTextFileEditor& editor) { editor.ReplaceInFile(path, find, replace, matchCase); });
}

void CTarnDlg::OnAppend()
{
    const bool matchCase = m_chkAppendMatchCase.GetCheck() == BST_CHECKED;
    // When this box is checked, the content is appended only if the file does not already hold it,
    // matched with or without case as the box above says.
    const bool ifAbsent = m_chkAppendIfAbsent.GetCheck() == BST_CHECKED;
    std::string path;
    std::string content;
    m_editAppendFile.GetWindowTextAsFileName(path);
    m_editAppendText.GetWindowText(content);

    runOperation(this, path, [&](CTextFileEditor& editor) { editor.AppendLine(path, content, ifAbsent, matchCase); });
}

void CTarnDlg::OnReplaceGroupFocus()
{
    // The group's own button becomes the default, so Enter in any of its fields presses it.
    SetDefID(IDC_FIND_REPLACE);
}

void CTarnDlg::OnAppendGroupFocus()
{
    SetDefID(IDC_APPEND_BUTTON);
}

void CTarnDlg::OnGroupKillFocus()
{
    // Focus leaving a group control gives the default back to 退出 (IDOK); a group control that
    // takes focus next sets its own default again.
    SetDefID(IDOK);
}

void CTarnDlg::OnDropFiles(const CDropFiles& drop)
{
    // An empty drop is ignored, and so is a drop outside both groups.
    if (drop.files.empty())
        return;
    CRect replaceGroup = kReplaceGroupBox;
    CRect appendGroup = kAppendGroupBox;
    // The group rectangles are in dialog units; mapping them to pixels lets them be tested against
    // the drop point.
    MapDialogRect(replaceGroup);
    MapDialogRect(appendGroup);
    // Of several files, the first is taken: each field holds one file.
    if (replaceGroup.PtInRect(drop.point))
        m_editReplaceFile.SetWindowTextFromFileName(drop.files.front());
    else if (appendGroup.PtInRect(drop.point))
        m_editAppendFile.SetWindowTextFromFileName(drop.files.front());
}

void CTarnDlg::OnBrowseReplaceFile()
{
    browseInto(m_editReplaceFile);
}

void CTarnDlg::OnBrowseAppendFile()
{
    browseInto(m_editAppendFile);
}

void CTarnDlg::browseInto(CEdit& edit)
{
    // This is an open-file dialog with one all-files filter; only the path name it gives goes into
    // the field.
    CFileDialog dlg(true, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, "All Files (*.*)|*.*||", this);
    dlg.SetTitle("My File Dialog");
    if (dlg.DoModal() == IDOK)
        edit.SetWindowTextFromFileName(dlg.GetPathName());
}

void CTarnDlg::OnVisitSite()
{
    // This opens the full site address, trailing "/" included, unlike the address shown on the
    // button.
    ShellOpenUrl(g_strSiteUrl);
}
