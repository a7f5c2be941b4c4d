#include "app/TarnApp.h"

#include <QFile>
#include <QPointer>

#include "app/TarnCommandLineInfo.h"
#include "batchui/BatchWindow.h"
#include "platform/ControlFactory.h"
#include "ui/TarnDlg.h"
#include "web/WebBrowser2.h"
#include "web/WebEngineRendering.h"

CTarnApp theApp;

namespace {

// The window for many files opened from the dialog's menu, while it is open.
QPointer<batchui::BatchWindow>& batchWindow()
{
    static QPointer<batchui::BatchWindow> window;
    return window;
}

// The window for many files, opened from the dialog's menu: one at a time,
// brought to the front when it is open already. It belongs to the dialog's
// window, so that the modal dialog does not block it, and it closes with the
// dialog (stopping a preview, which leaves the file in hand as it was).
void openBatchWindow(CTarnDlg& dlg)
{
    QPointer<batchui::BatchWindow>& window = batchWindow();
    if (!window) {
        window = new batchui::BatchWindow(dlg.GetSafeWidget());
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

// Whether the dialog may close now. While the window for many files writes
// files, closing it asks its user first: to go on keeps both open; to stop
// lets the replace stop and its summary be read, and the dialog ends once
// the window has closed.
bool dialogMayClose(CTarnDlg& dlg)
{
    batchui::BatchWindow* window = batchWindow();
    if (window == nullptr || window->phase() != batchui::BatchWindow::Phase::Replacing)
        return true;
    if (window->close())
        return true;
    if (window->closing())
        QObject::connect(window, &QObject::destroyed, [&dlg] { dlg.EndDialog(IDOK); });
    return false;
}

} // namespace

bool CTarnApp::InitInstance()
{
    ForgetWebEngineRenderingSetting();

    CTarnCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);

    // "tarn --folder [DIR]": the window for many files alone; the program
    // ends when it closes.
    if (cmdInfo.m_bFolder) {
        auto* window = new batchui::BatchWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        if (!cmdInfo.m_strFileName.empty())
            window->setFolder(QFile::decodeName(QByteArray::fromStdString(cmdInfo.m_strFileName)));
        window->show();
        window->activateWindow();
        return true;
    }

    // The advertisement panel is a hosted control.
    AfxEnableControlContainer();
    CWebBrowser2::RegisterControl();

    // "tarn FILE", as the desktop starts it for a file, fills both file fields.
    CTarnDlg dlg;
    dlg.SetStartFile(cmdInfo.m_strFileName);
    dlg.SetBatchReplaceOpener([&dlg] { openBatchWindow(dlg); });
    dlg.SetCloseGuard([&dlg] { return dialogMayClose(dlg); });
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;

    // The dialog has closed: end the program instead of waiting for events.
    return false;
}
