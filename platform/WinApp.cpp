/*
 * Keeps a pointer to the application object and runs the program. AfxWinMain starts Qt, names the
 * application, sets the style, palette, font and translations, then calls InitInstance, the event
 * loop and ExitInstance in that order. ParseCommandLine turns the stored arguments into options
 * and plain arguments.
 */
#include "platform/WinApp.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <cstdio>

#include "platform/AppName.h"
#include "platform/CommandLineInfo.h"
#include "platform/DialogFont.h"
#include "platform/Translations.h"

namespace {

CWinApp*& theApplication()
{
    static CWinApp* app = nullptr;
    return app;
}

} // namespace

CWinApp::CWinApp()
{
    // The most recently constructed object is the one AfxGetApp returns.
    theApplication() = this;
}

CWinApp::~CWinApp()
{
    // The pointer is cleared only while it still names this object, so another object's
    // registration survives.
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

void CWinApp::ParseCommandLine(CCommandLineInfo& info) const
{
    bool options = true;
    for (std::size_t i = 0; i < m_arguments.size(); ++i) {
        const std::string& arg = m_arguments[i];
        // `last` tells ParseParam whether this is the final argument.
        const bool last = i + 1 == m_arguments.size();
        if (options && arg == "--") {
            options = false;
            continue;
        }
        // A lone "-" is a plain argument because of the size check; "-p" becomes the option "p".
        if (options && arg.size() > 1 && arg[0] == '-') {
            info.ParseParam(arg.substr(1), true, last);
            continue;
        }
        // A file: address is turned into a path even after "--"; one that QUrl does not take for a
        // local file goes on as written.
        if (arg.rfind("file://", 0) == 0) {
            const QUrl url(QString::fromUtf8(arg));
            if (url.isLocalFile()) {
                info.ParseParam(QFile::encodeName(url.toLocalFile()).toStdString(), false, last);
                continue;
            }
        }
        info.ParseParam(arg, false, last);
    }
}

CWinApp* AfxGetApp()
{
    return theApplication();
}

int AfxWinMain(int argc, char* argv[])
{
    QApplication app(argc, argv);

    QString executable = QCoreApplication::applicationFilePath();
    // Falls back to argv[0] when Qt cannot find the executable's path.
    if (executable.isEmpty() && argc > 0)
        executable = QFile::decodeName(argv[0]);
    AfxSetAppName(AppNameFromExecutablePath(QFile::encodeName(executable).toStdString()));

    // Message boxes and the file dialog share the dialogs' classic look and font.
    QApplication::setStyle(QStringLiteral("Windows"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(platform::dialogFont("宋体", 9));
    // Qt's own buttons and file dialog speak the dialogs' language.
    std::string why;
    if (!platform::UseChineseTranslations(why))
        std::fprintf(stderr, "%s: %s; standard buttons stay in English.\n", AfxGetAppName().c_str(), why.c_str());

    CWinApp* winApp = AfxGetApp();
    // With no application object the program ends with 1, before InitInstance runs.
    if (!winApp)
        return 1;
    // QApplication took its own options (-style, -platform, ...) out of argv.
    winApp->m_arguments.assign(argv + std::min(argc, 1), argv + argc);
    if (winApp->InitInstance())
        QApplication::exec();
    // ExitInstance runs whether or not the event loop ran, and its result is the exit code.
    return winApp->ExitInstance();
}
