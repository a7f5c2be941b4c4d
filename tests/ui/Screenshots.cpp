// Saves pictures of the main dialog and of the About box, as a user sees them
// right after a start: run under xvfb-run, with the output folder as argument.

#include <cstdio>
#include <string>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include "platform/AppName.h"
#include "platform/ControlFactory.h"
#include "platform/DialogFont.h"
#include "ui/Resource.h"
#include "ui/TarnDlg.h"
#include "web/WebBrowser2.h"

namespace {

bool save(QWidget* window, const QString& path)
{
    if (!window || !window->grab().save(path)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Windows"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(platform::dialogFont("宋体", 9));
    AfxSetAppName("tarn");
    AfxEnableControlContainer();
    CWebBrowser2::RegisterControl();
    // The pictures show the dialog as it opens with no newer version offered.
    CTarnDlg::SetUpdateCheck({
        [](std::stop_token) -> std::optional<std::string> { return std::nullopt; },
        [](const std::optional<std::string>&) { return true; },
    });

    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath());
    bool ok = true;
    CTarnDlg dlg;
    QTimer::singleShot(500, [&] {
        QWidget* main = QApplication::activeModalWidget();
        ok = save(main, folder.filePath(QStringLiteral("tarn-dialog.png"))) && ok;
        QTimer::singleShot(500, [&] {
            QWidget* about = QApplication::activeModalWidget();
            ok = save(about, folder.filePath(QStringLiteral("tarn-about.png"))) && ok;
            about->close();
        });
        dlg.SendSysCommand(IDM_ABOUTBOX);
        dlg.EndDialog(IDOK);
    });
    dlg.DoModal();
    return ok ? 0 : 1;
}
