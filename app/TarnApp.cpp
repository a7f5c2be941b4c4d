#include "app/TarnApp.h"

#include "platform/CommandLineInfo.h"
#include "platform/ControlFactory.h"
#include "ui/TarnDlg.h"
#include "web/WebBrowser2.h"
#include "web/WebEngineRendering.h"

CTarnApp theApp;

bool CTarnApp::InitInstance()
{
    ForgetWebEngineRenderingSetting();

    // The advertisement panel is a hosted control.
    AfxEnableControlContainer();
    CWebBrowser2::RegisterControl();

    // "tarn FILE", as the desktop starts it for a file, fills both file fields.
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);

    CTarnDlg dlg;
    dlg.SetStartFile(cmdInfo.m_strFileName);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;

    // The dialog has closed: end the program instead of waiting for events.
    return false;
}
