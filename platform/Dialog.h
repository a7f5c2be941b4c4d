// CDialog: a modal dialog built from its template, its commands handled through its message map.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/DataExchange.h"
#include "platform/DialogFont.h"
#include "platform/DialogTemplate.h"
#include "platform/DropFiles.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/MessageMap.h"
#include "platform/Rect.h"
#include "platform/Wnd.h"

class DialogWindow;

// A modal dialog built from its template. Clicks on its buttons and the items
// of its system menu reach the handlers of its message map; an exception that
// escapes a handler is reported in a message box and the dialog goes on.
class CDialog : public CWnd {
public:
    // `dialogTemplate` must outlive the dialog. With no parent, the dialog is
    // owned by the dialog that runs when it starts, if any.
    explicit CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    // Creates the window and its controls, runs OnInitDialog and then the
    // dialog until EndDialog; returns the result given to EndDialog, or -1 when
    // the window or one of its controls could not be created (nothing runs then).
    virtual std::intptr_t DoModal();
    void EndDialog(int result);

    // The menu that the dialog's context menu shows; null when the dialog has
    // no system menu or does not exist.
    CMenu* GetSystemMenu(bool revert);
    // The widget of control `id`, null when there is none.
    QWidget* GetDlgItem(int id) const;
    // The dialog's controls in template order, with their ids.
    std::vector<std::pair<int, QWidget*>> GetDlgItems() const;
    // Pixels of 4 horizontal and 8 vertical dialog units in this dialog's font.
    BaseUnits GetBaseUnits() const;
    // Turns a rectangle in dialog units into one in pixels of the client area.
    void MapDialogRect(CRect& rect) const;

    // The push button that Enter presses when the focus is on no push button.
    // Its frame shows it; a push button with the focus takes that role while
    // it has it.
    void SetDefID(int id);
    int GetDefID() const;

    // Files dragged from the desktop may be dropped anywhere on the dialog,
    // its edits included; each drop reaches the WM_DROPFILES row of the
    // message map. Other drags (text) go on to the control under them.
    void DragAcceptFiles(bool accept = true);

    // Routes a command or a system command as a click or a menu item does.
    void SendCommand(int id, unsigned code = BN_CLICKED);
    void SendSysCommand(unsigned id, std::intptr_t lParam = 0);
    void SendDropFiles(const CDropFiles& drop);

    // The innermost dialog that runs modally, or null.
    static CDialog* GetActiveDialog();

protected:
    // Binds the controls (DoDataExchange); returns true to have the focus put
    // on the first tab stop, false when it placed the focus itself.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    bool UpdateData(bool saveAndValidate = true);
    virtual void OnOK();
    virtual void OnCancel();
    // The default handling of system commands: SC_CLOSE ends the dialog as
    // Escape does; the others belong to the window manager.
    void OnSysCommand(unsigned id, std::intptr_t lParam);

    virtual const MessageMap* GetMessageMap() const;
    static const MessageMap* GetThisMessageMap();

private:
    void dispatch(unsigned message, unsigned code, int id, std::intptr_t lParam, const CDropFiles* drop = nullptr);
    QWidget* ownerWidget() const;

    const DialogTemplate& m_template;
    CWnd* m_pParent;
    std::unique_ptr<DialogWindow> m_window;
    bool m_ended = false;
    int m_result = 0;
    bool m_acceptFiles = false;
};
