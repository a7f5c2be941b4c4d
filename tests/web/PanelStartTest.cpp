// The panel in the real main dialog, started by OnInitDialog. The dialog's
// advertisement address is built in; the panel's requests for the built-in
// site are sent to the test's own server (or to a closed port) instead, and
// every other request outside 127.0.0.1 is blocked.

#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QWebEngineView>

#include "site/SiteGlobals.h"
#include "tests/site/ClosedPort.h"
#include "tests/site/TestHttpServer.h"
#include "tests/ui/TarnDlgTest.h"
#include "tests/web/DialogCatcher.h"
#include "tests/web/LocalOnlyInterceptor.h"
#include "tests/web/WebTestSupport.h"
#include "ui/Resource.h"
#include "site/UpdateCheck.h"
#include "ui/UpdateOffer.h"
#include "web/WebBrowser2.h"
#include "web/PanelHost.h"
#include "web/WebPanel.h"

namespace {

const QColor kAdColour(0xff, 0x8c, 0x00);
const QString kAdUrl = QStringLiteral(TARN_AD_URL);

class PanelStartTest : public TarnDlgTest {
protected:
    void SetUp() override
    {
        TarnDlgTest::SetUp();
        // The real browser control in place of the recording one.
        CWebBrowser2::RegisterControl();
        m_previousInterceptor = WebPanel::SetRequestInterceptor(&interceptor);
        server.route(QUrl(kAdUrl).path().toStdString(), TestHttpServer::Route(pageWithBlock("ad", kAdColour, 120, 40).toStdString()));
    }

    void TearDown() override
    {
        WebPanel::SetRequestInterceptor(m_previousInterceptor);
        TarnDlgTest::TearDown();
    }

    // The engine's panel inside the dialog's control, once the control has loaded it.
    static WebPanel* panelOf(CTarnDlg& dlg)
    {
        auto* host = qobject_cast<PanelHost*>(item(dlg, IDC_AD_BROWSER));
        if (!host)
            return nullptr;
        waitUntil([&] { return host->panel() != nullptr; });
        return qobject_cast<WebPanel*>(host->panel());
    }

    TestHttpServer server;
    LocalOnlyInterceptor interceptor{QUrl(kAdUrl), QUrl(QString::fromStdString(server.baseUrl()))};

private:
    QWebEngineUrlRequestInterceptor* m_previousInterceptor = nullptr;
};

TEST_F(PanelStartTest, NormalStartLoadsAndShowsTheAdPage)
{
    runDialog([&](CTarnDlg& dlg, QWidget* window) {
        DialogCatcher catcher;
        catcher.allow(window);
        WebPanel* panel = panelOf(dlg);
        ASSERT_NE(panel, nullptr);

        EXPECT_TRUE(waitUntil([&] { return server.saw(QUrl(kAdUrl).path().toStdString()); }));
        EXPECT_TRUE(waitUntil([&] { return pixelsOf(panel, kAdColour) >= 120 * 40 * 9 / 10; })) << "the page never showed";
        EXPECT_EQ(interceptor.requested().value(0), kAdUrl);
        // The page took neither the keyboard focus nor a dialog of its own.
        EXPECT_EQ(QApplication::focusWidget(), item(dlg, IDOK));
        EXPECT_TRUE(catcher.caught().isEmpty()) << catcher.caught().join(QStringLiteral(", ")).toStdString();

        // The site button, with the page up, opens the site and nothing else.
        click(dlg, IDC_VISIT_SITE);
    });
    EXPECT_EQ(opened, std::vector<std::string>{g_strSiteUrl});
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(interceptor.blocked().isEmpty()) << interceptor.blocked().join(QStringLiteral(", ")).toStdString();
}

// The engine starts inside the dialog's own native window: the window keeps
// its id, and what the user typed meanwhile stays where the focus was. On X
// (the test is run there too, under Xvfb) an engine drawn with OpenGL would
// make Qt replace the window by one of another surface type.
TEST_F(PanelStartTest, TheEngineStartsInTheDialogsOwnWindow)
{
    runDialog([&](CTarnDlg& dlg, QWidget* window) {
        const WId before = window->winId();
        QWidget* edit = item(dlg, IDC_REPLACE_FILE);
        edit->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(edit, QStringLiteral("abc"));
        WebPanel* panel = panelOf(dlg);
        ASSERT_TRUE(waitUntil([&] { return pixelsOf(panel, kAdColour) >= 120 * 40 * 9 / 10; })) << "the page never showed";
        EXPECT_EQ(window->winId(), before);
        EXPECT_EQ(window->focusWidget(), edit);
        QTest::keyClicks(window->focusWidget(), QStringLiteral("def"));
        EXPECT_EQ(text(dlg, IDC_REPLACE_FILE), QStringLiteral("abcdef"));
    });
}

TEST_F(PanelStartTest, AfterAYesToTheUpdateNothingIsLoaded)
{
    server.route("/kivver.txt", TestHttpServer::Route("9.9", "text/plain"));
    CTarnDlg::SetUpdateCheck({
        [&](std::stop_token stop) { return FetchPublishedVersion(server.baseUrl(), "tarn", stop); },
        [&](const std::optional<std::string>& text) { return OfferUpdate(text, server.baseUrl()); },
    });
    SetMessageBoxHook([&](const MessageBoxRequest& r) {
        boxes.push_back({r.text, r.type});
        return IDYES;
    });
    runDialog([&](CTarnDlg& dlg, QWidget*) {
        settle(500);
        auto* host = qobject_cast<PanelHost*>(item(dlg, IDC_AD_BROWSER));
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->panel(), nullptr);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(opened, std::vector<std::string>{server.baseUrl() + "software/kiv.zip"});
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front().path, "/kivver.txt");
    EXPECT_TRUE(interceptor.requested().isEmpty());
}

TEST_F(PanelStartTest, WithoutNetworkNoBoxShowsAndThePanelIsStillToldToNavigate)
{
    ClosedPort closed;
    LocalOnlyInterceptor noNetwork(QUrl(kAdUrl), QUrl(QString::fromStdString(closed.baseUrl())));
    WebPanel::SetRequestInterceptor(&noNetwork);
    CTarnDlg::SetUpdateCheck({
        [&](std::stop_token stop) { return FetchPublishedVersion(closed.baseUrl(), "tarn", stop); },
        [&](const std::optional<std::string>& text) { return OfferUpdate(text, closed.baseUrl()); },
    });
    runDialog([&](CTarnDlg& dlg, QWidget* window) {
        DialogCatcher catcher;
        catcher.allow(window);
        WebPanel* panel = panelOf(dlg);
        ASSERT_TRUE(waitUntil([&] { return !noNetwork.requested().isEmpty(); }));
        EXPECT_EQ(noNetwork.requested().front(), kAdUrl);
        // The failed load ends quietly.
        EXPECT_TRUE(waitUntil([&] { return panel->view() && !panel->view()->page()->isLoading(); }));
        EXPECT_TRUE(catcher.caught().isEmpty()) << catcher.caught().join(QStringLiteral(", ")).toStdString();
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(opened.empty());
}

} // namespace
