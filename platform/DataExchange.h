// CDataExchange: what DoDataExchange is asked to do, and DDX_Control(), which binds a control of the dialog.
#pragma once

class CDialog;
class CWnd;

// What DoDataExchange is asked to do; this program only binds controls.
class CDataExchange {
public:
    CDataExchange(CDialog& dialog, bool saveAndValidate) : m_pDlgWnd(&dialog), m_bSaveAndValidate(saveAndValidate) {}

    CDialog* m_pDlgWnd;
    bool m_bSaveAndValidate;
};

// Binds `control` to the dialog's control `id` the first time it is called.
// Throws std::logic_error when the dialog has no such control.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
