// Saves a picture of the main dialog as a user sees it after a normal start,
// with a page of a local server in the advertisement panel: run under
// xvfb-run, with the picture's file name as argument.

#include <cstdio>

#include <unistd.h>

#include <QApplication>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include "platform/AppName.h"
#include "platform/ControlFactory.h"
#include "platform/DialogFont.h"
#include "tests/site/TestHttpServer.h"
#include "tests/web/LocalOnlyInterceptor.h"
#include "tests/web/WebTestSupport.h"
#include "ui/Resource.h"
#include "ui/TarnDlg.h"
#include "web/WebBrowser2.h"
#include "web/WebEngineSandbox.h"
#include "web/WebPanel.h"

namespace {

const QColor kBanner(0xff, 0xd7, 0x00);

// The advertisement: a banner across the panel.
const char kAdPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>ad</title></head>
<body style="margin:0;overflow:hidden;font-family:sans-serif;background:#fff">
<div style="display:flex;align-items:center;justify-content:space-between;height:100vh;box-sizing:border-box;padding:0 24px;background:#ffd700">
  <span style="font-size:28px;font-weight:bold;color:#b22222">文件批量处理工具 3.0</span>
  <a href="/more" target="_blank" style="font-size:18px;color:#fff;background:#1e6fd9;padding:10px 18px;text-decoration:none">了解更多 &raquo;</a>
</div></body></html>)";

} // namespace

int main(int argc, char* argv[])
{
    PrepareWebEngineSandbox(geteuid() == 0, stderr);
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Windows"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(platform::dialogFont("宋体", 9));
    AfxSetAppName("tarn");
    AfxEnableControlContainer();
    CWebBrowser2::RegisterControl();
    // The picture shows the dialog as it opens with no newer version offered.
    CTarnDlg::SetUpdateCheck({
        [](std::stop_token) -> std::optional<std::string> { return std::nullopt; },
        [](const std::optional<std::string>&) { return true; },
    });

    // The built-in advertisement address is served from this machine.
    TestHttpServer server;
    server.route(QUrl(QStringLiteral(TARN_AD_URL)).path().toStdString(), TestHttpServer::Route(kAdPage));
    LocalOnlyInterceptor interceptor(QUrl(QStringLiteral(TARN_AD_URL)), QUrl(QString::fromStdString(server.baseUrl())));
    WebPanel::SetRequestInterceptor(&interceptor);

    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/tarn-panel.png");
    bool ok = false;
    CTarnDlg dlg;
    QTimer::singleShot(0, [&] {
        QWidget* panel = dlg.GetDlgItem(IDC_AD_BROWSER);
        if (!waitUntil([&] { return pixelsOf(panel, kBanner) > 1000; }, 15000))
            std::fputs("the page never showed in the panel\n", stderr);
        QWidget* window = panel ? panel->window() : nullptr;
        ok = window && window->grab().save(path);
        std::fprintf(ok ? stdout : stderr, ok ? "%s\n" : "cannot save %s\n", qPrintable(path));
        dlg.EndDialog(IDOK);
    });
    dlg.DoModal();
    return ok ? 0 : 1;
}
