// CTarnDlg: the main dialog: find and replace, append, the vendor site's panel and button.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/Button.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/Icon.h"
#include "platform/WorkerThread.h"
#include "web/WebBrowser2.h"

// The main dialog: find and replace in a file, append a line to a file, and the
// vendor site's panel and button. Closing it ends the program.
class CTarnDlg : public CDialog {
public:
    explicit CTarnDlg(CWnd* pParent = nullptr);
    ~CTarnDlg() override;

    // The file named on the command line: it fills both file fields.
    void SetStartFile(std::string path) { m_strStartFile = std::move(path); }

    // The start-up update check that OnInitDialog starts. `fetch` runs off the
    // user-interface thread while the dialog is up and working; `offer` then
    // runs on it with what `fetch` found, and returns false when the user chose
    // to download a new version (the panel then stays blank). Tests put their
    // own in place; returns the one it replaces.
    struct UpdateCheck {
        std::function<std::optional<std::string>(std::stop_token)> fetch;
        std::function<bool(const std::optional<std::string>&)> offer;
    };
    static UpdateCheck SetUpdateCheck(UpdateCheck check);

    // Opens the window that replaces in many files (批量替换); the system
    // menu offers it, beside the About box, once this is set.
    void SetBatchReplaceOpener(std::function<void()> open) { m_openBatchReplace = std::move(open); }

    // Asked before the dialog closes (退出, Escape, the close button); false
    // keeps it open. The application's window for many files, which closes
    // with the dialog, asks its user there while it writes files.
    void SetCloseGuard(std::function<bool()> mayClose) { m_mayClose = std::move(mayClose); }

    // Whether the update check has yet to come to its end.
    bool UpdateCheckRunning() const { return m_updateCheck.IsRunning(); }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    const MessageMap* GetMessageMap() const override;

    void OnSysCommand(unsigned nID, std::intptr_t lParam);
    void OnOK() override;
    void OnCancel() override;
    void OnFindReplace();
    void OnBrowseReplaceFile();
    void OnBrowseAppendFile();
    void OnAppend();
    void OnVisitSite();
    // The focus entered or left an edit or a check box of a group.
    void OnReplaceGroupFocus();
    void OnAppendGroupFocus();
    void OnGroupKillFocus();
    void OnDropFiles(const CDropFiles& drop);

    CButton m_chkAppendIfAbsent;
    CEdit m_editAppendFile;
    CEdit m_editAppendText;
    CButton m_chkAppendMatchCase;
    CButton m_chkReplaceMatchCase;
    CEdit m_editFind;
    CEdit m_editReplace;
    CEdit m_editReplaceFile;
    CWebBrowser2 m_browser;
    HICON m_hIcon;

private:
    void browseInto(CEdit& edit);
    // The advertisement panel's start, once the update check has let it.
    void StartPanel();

    std::string m_strStartFile;
    std::function<void()> m_openBatchReplace;
    std::function<bool()> m_mayClose;
    CWorkerThread m_updateCheck;
    std::optional<std::string> m_strPublished;
};
