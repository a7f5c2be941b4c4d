#pragma once

#include <cstdint>
#include <functional>

#include "platform/Button.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/Icon.h"
#include "web/WebBrowser2.h"

// The main dialog: find and replace in a file, append a line to a file, and the
// vendor site's panel and button. Closing it ends the program.
class CTarnDlg : public CDialog {
public:
    explicit CTarnDlg(CWnd* pParent = nullptr);
    ~CTarnDlg() override;

    // The start-up update check that OnInitDialog runs: false when the user
    // chose to download a new version. Tests put their own in its place;
    // returns the one it replaces.
    using UpdateCheck = std::function<bool()>;
    static UpdateCheck SetUpdateCheck(UpdateCheck check);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    const MessageMap* GetMessageMap() const override;

    void OnSysCommand(unsigned nID, std::intptr_t lParam);
    void OnFindReplace();
    void OnBrowseReplaceFile();
    void OnBrowseAppendFile();
    void OnAppend();
    void OnVisitSite();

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
};
