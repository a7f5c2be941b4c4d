// CAboutDlg: the About box, run from the main dialog's system menu.
#pragma once

#include "platform/Dialog.h"

// The About box, run from the main dialog's system menu.
class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
