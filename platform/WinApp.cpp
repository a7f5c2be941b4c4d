#include "platform/WinApp.h"

#include <QApplication>
#include <QFile>
#include <QStyle>

#include "platform/AppName.h"
#include "platform/DialogFont.h"

namespace {

CWinApp*& theApplication()
{
    static CWinApp* app = nullptr;
    return app;
}

} // namespace

CWinApp::CWinApp()
{
    theApplication() = this;
}

CWinApp::~CWinApp()
{
    if (theApplication() == this)
        theApplication() = nullptr;
}

bool CWinApp::InitInstance()
{
    return true;
}

int CWinApp::ExitInstance()
{
    return 0;
}

CWinApp* AfxGetApp()
{
    return theApplication();
}

int AfxWinMain(int argc, char* argv[])
{
    QApplication app(argc, argv);

    QString executable = QCoreApplication::applicationFilePath();
    if (executable.isEmpty() && argc > 0)
        executable = QFile::decodeName(argv[0]);
    AfxSetAppName(AppNameFromExecutablePath(QFile::encodeName(executable).toStdString()));

    // Message boxes and the file dialog share the dialogs' classic look and font.
    QApplication::setStyle(QStringLiteral("Windows"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(platform::dialogFont("宋体", 9));

    CWinApp* winApp = AfxGetApp();
    if (!winApp)
        return 1;
    if (winApp->InitInstance())
        QApplication::exec();
    return winApp->ExitInstance();
}
