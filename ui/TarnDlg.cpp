#include "ui/TarnDlg.h"

#include <cstdint>
#include <string>
#include <utility>

#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "platform/WaitCursor.h"
#include "site/SiteGlobals.h"
#include "textops/Messages.h"
#include "textops/TextFileEditor.h"
#include "ui/AboutDlg.h"
#include "ui/DialogTemplates.h"
#include "ui/MainIcon.h"
#include "ui/MessageBoxSink.h"
#include "ui/Resource.h"
#include "ui/UpdateOffer.h"
#include "version/Version.h"

namespace {

// The advertisement page, built in at compile time.
constexpr char kAdPageUrl[] = TARN_AD_URL;

CTarnDlg::UpdateCheck& updateCheck()
{
    static CTarnDlg::UpdateCheck check = [] { return CheckForUpdate(); };
    return check;
}

} // namespace

CTarnDlg::CTarnDlg(CWnd* pParent) : CDialog(MainDialogTemplate(), pParent), m_hIcon(AfxLoadIcon(MainFrameIcon()))
{
}

CTarnDlg::~CTarnDlg() = default;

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
    };
    static const MessageMap map{CDialog::GetThisMessageMap(), entries};
    return &map;
}

bool CTarnDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    if (CMenu* pSysMenu = GetSystemMenu(false)) {
        const std::string strAboutMenu = LoadResourceString(IDS_ABOUTBOX);
        if (!strAboutMenu.empty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);

    g_strVersion = kTarnVersion;

    // After the user chose to download a new version the panel stays blank and
    // the focus is left where it is; the dialog works as usual.
    if (!updateCheck()())
        return false;

    m_browser.put_Silent(true);
    m_browser.Navigate(kAdPageUrl, nullptr, nullptr, nullptr, nullptr);
    return true;
}

void CTarnDlg::OnSysCommand(unsigned nID, std::intptr_t lParam)
{
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CTarnDlg::OnFindReplace()
{
    const bool matchCase = m_chkReplaceMatchCase.GetCheck() == BST_CHECKED;
    std::string path;
    std::string find;
    std::string replace;
    m_editReplaceFile.GetWindowTextAsFileName(path);
    m_editFind.GetWindowText(find);
    m_editReplace.GetWindowText(replace);

    MessageBoxSink sink;
    CTextFileEditor editor(sink);
    {
        CWaitCursor wait;
        editor.ReplaceInFile(path, find, replace, matchCase);
    }
    AfxMessageBox(textops::messages::replaceClosingText(editor.LastOutcome()), MB_OK | MB_ICONEXCLAMATION);
}

void CTarnDlg::OnAppend()
{
    const bool matchCase = m_chkAppendMatchCase.GetCheck() == BST_CHECKED;
    const bool ifAbsent = m_chkAppendIfAbsent.GetCheck() == BST_CHECKED;
    std::string path;
    std::string content;
    m_editAppendFile.GetWindowTextAsFileName(path);
    m_editAppendText.GetWindowText(content);

    MessageBoxSink sink;
    CTextFileEditor editor(sink);
    {
        CWaitCursor wait;
        editor.AppendLine(path, content, ifAbsent, matchCase);
    }
    AfxMessageBox(textops::messages::appendClosingText(editor.LastOutcome()), MB_OK | MB_ICONEXCLAMATION);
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
    CFileDialog dlg(true, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, "All Files (*.*)|*.*||", this);
    dlg.SetTitle("My File Dialog");
    if (dlg.DoModal() == IDOK)
        edit.SetWindowTextFromFileName(dlg.GetPathName());
}

void CTarnDlg::OnVisitSite()
{
    ShellOpenUrl(g_strSiteUrl);
}
