#include "app/TarnApp.h"

#include "platform/ControlFactory.h"
#include "ui/TarnDlg.h"
#include "web/WebBrowser2.h"

CTarnApp theApp;

bool CTarnApp::InitInstance()
{
    // The advertisement panel is a hosted control.
    AfxEnableControlContainer();
    CWebBrowser2::RegisterControl();

    CTarnDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;

    // The dialog has closed: end the program instead of waiting for events.
    return false;
}
