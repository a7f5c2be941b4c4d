#include <chrono>
#include <cstdlib>
#include <string>

#include <QTest>

#include "platform/MessageBox.h"
#include "site/SiteGlobals.h"
#include "tests/platform/ModalDriver.h"
#include "tests/site/TestHttpServer.h"
#include "tests/ui/TarnDlgTest.h"
#include "ui/Resource.h"
#include "site/UpdateCheck.h"
#include "ui/UpdateOffer.h"

namespace {

// The real update check at start-up, against a server of the test's own that
// publishes version 2.1: the answer to the prompt decides whether the panel
// starts, and the dialog works either way.
TEST_F(TarnDlgTest, TheRealUpdateCheckAtStartUp)
{
    const struct {
        const char* name;
        int answer;
        bool downloads;
    } cases[] = {
        {"Yes opens the download and leaves the panel blank", IDYES, true},
        {"No lets the panel start", IDNO, false},
    };
    // The check must reach the test's server directly, whatever proxy the machine names.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server;
        TestHttpServer::Route version;
        version.body = "2.1\r\n";
        server.route("/kivver.txt", version);
        CTarnDlg::UpdateCheck previousCheck = CTarnDlg::SetUpdateCheck({
            [&](std::stop_token stop) { return FetchPublishedVersion(server.baseUrl(), "tarn", stop); },
            [&](const std::optional<std::string>& text) { return OfferUpdate(text, server.baseUrl()); },
        });
        std::vector<MessageBoxRequest> prompts;
        MessageBoxHook previousBox = SetMessageBoxHook([&](const MessageBoxRequest& r) {
            prompts.push_back(r);
            return (r.type & 0x0F) == MB_YESNO ? c.answer : IDOK;
        });
        panelLog.clear();
        opened.clear();

        const std::intptr_t result = runDialog([&](CTarnDlg& dlg, QWidget* window) {
            ASSERT_EQ(prompts.size(), 1u);
            EXPECT_EQ(prompts[0].type, unsigned(MB_YESNO | MB_ICONQUESTION));
            if (c.downloads) {
                EXPECT_EQ(opened, std::vector<std::string>{server.baseUrl() + "software/kiv.zip"});
                EXPECT_TRUE(panelLog.isEmpty());
            } else {
                EXPECT_TRUE(opened.empty());
                EXPECT_EQ(panelLog.size(), 2);
            }
            // The buttons work: a find and replace on a missing file, then the site button.
            type(dlg, IDC_REPLACE_FILE, QStringLiteral("missing.txt"));
            type(dlg, IDC_FIND_TEXT, QStringLiteral("a"));
            click(dlg, IDC_FIND_REPLACE);
            EXPECT_TRUE(window->isVisible());
            click(dlg, IDC_VISIT_SITE);
            click(dlg, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        ASSERT_EQ(prompts.size(), 3u);
        EXPECT_EQ(prompts[1].text, expected::kUnableToOpen);
        EXPECT_EQ(prompts[2].text, expected::kNotFound);
        EXPECT_EQ(opened.back(), g_strSiteUrl);
        EXPECT_EQ(server.requests().size(), 1u);

        SetMessageBoxHook(std::move(previousBox));
        CTarnDlg::SetUpdateCheck(std::move(previousCheck));
    }
}

// With a site that accepts the connection and never answers, the dialog is
// up and working at once; the panel starts when the check gives up.
TEST_F(TarnDlgTest, TheDialogWorksWhileTheSiteNeverAnswers)
{
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    TestHttpServer server;
    server.route("/kivver.txt", {"200 OK", "", {}, TestHttpServer::Mode::Stall});
    CTarnDlg::UpdateCheck previousCheck = CTarnDlg::SetUpdateCheck({
        [&](std::stop_token stop) { return FetchPublishedVersion(server.baseUrl(), "tarn", stop); },
        [&](const std::optional<std::string>& text) { return OfferUpdate(text, server.baseUrl()); },
    });
    waitForUpdateCheck = false;
    const auto started = std::chrono::steady_clock::now();
    runDialog([&](CTarnDlg& dlg, QWidget* window) {
        EXPECT_LT(std::chrono::steady_clock::now() - started, kUpdateConnectTimeout);
        EXPECT_TRUE(dlg.UpdateCheckRunning());
        EXPECT_TRUE(window->isVisible());
        // The operations work meanwhile.
        type(dlg, IDC_FIND_TEXT, QStringLiteral("a"));
        click(dlg, IDC_FIND_REPLACE);
        EXPECT_EQ(boxes, (std::vector<Box>{ok(expected::kUnableToOpen), ok(expected::kNotFound)}));
        EXPECT_TRUE(panelLog.isEmpty());
        // The check gives up within its bound, and then the panel starts.
        const auto deadline = std::chrono::steady_clock::now() + kUpdateCheckTimeout + std::chrono::seconds(10);
        while (dlg.UpdateCheckRunning() && std::chrono::steady_clock::now() < deadline)
            QTest::qWait(20);
        EXPECT_FALSE(dlg.UpdateCheckRunning());
        EXPECT_EQ(panelLog.size(), 2);
    });
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(server.saw("/kivver.txt"));
    CTarnDlg::SetUpdateCheck(std::move(previousCheck));
}

// A hostile or broken site: the dialog is up at once, the check ends within
// its bound, and nothing is offered.
TEST_F(TarnDlgTest, AHostileSiteNeitherDelaysTheDialogNorOffersAnything)
{
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    using Mode = TestHttpServer::Mode;
    const struct {
        const char* name;
        TestHttpServer::Route route;
    } cases[] = {
        {"a 1 GiB answer", {"200 OK", "9.9\r\n", {}, Mode::Flood}},
        {"an endless chunked answer", {"200 OK", "9.9\r\n", {}, Mode::EndlessChunks}},
        {"a 404 with a plain body", {"404 Not Found", "File not found", {}, Mode::Answer}},
        {"a 503 with a plain body", {"503 Service Unavailable", "9.9", {}, Mode::Answer}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server;
        server.route("/kivver.txt", c.route);
        CTarnDlg::UpdateCheck previousCheck = CTarnDlg::SetUpdateCheck({
            [&](std::stop_token stop) { return FetchPublishedVersion(server.baseUrl(), "tarn", stop); },
            [&](const std::optional<std::string>& text) { return OfferUpdate(text, server.baseUrl()); },
        });
        boxes.clear();
        panelLog.clear();
        waitForUpdateCheck = false;
        const auto started = std::chrono::steady_clock::now();
        runDialog([&](CTarnDlg& dlg, QWidget*) {
            EXPECT_LT(std::chrono::steady_clock::now() - started, kUpdateCheckTimeout);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.UpdateCheckRunning(); }, 20000));
            EXPECT_LT(std::chrono::steady_clock::now() - started, kUpdateCheckTimeout);
        });
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(panelLog.size(), 2);
        CTarnDlg::SetUpdateCheck(std::move(previousCheck));
    }
}

// Closing the dialog while the site has not answered ends the check at once.
TEST_F(TarnDlgTest, ClosingTheDialogStopsTheCheck)
{
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    TestHttpServer server;
    server.route("/kivver.txt", {"200 OK", "", {}, TestHttpServer::Mode::Stall});
    CTarnDlg::UpdateCheck previousCheck = CTarnDlg::SetUpdateCheck({
        [&](std::stop_token stop) { return FetchPublishedVersion(server.baseUrl(), "tarn", stop); },
        [&](const std::optional<std::string>& text) { return OfferUpdate(text, server.baseUrl()); },
    });
    waitForUpdateCheck = false;
    std::chrono::steady_clock::time_point closed;
    {
        runDialog([&](CTarnDlg& dlg, QWidget*) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return server.saw("/kivver.txt"); }, 5000));
            EXPECT_TRUE(dlg.UpdateCheckRunning());
            closed = std::chrono::steady_clock::now();
            click(dlg, IDOK);
        });
    }
    // runDialog's dialog is gone, and its check with it.
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(1));
    EXPECT_TRUE(panelLog.isEmpty());
    EXPECT_TRUE(boxes.empty());
    CTarnDlg::SetUpdateCheck(std::move(previousCheck));
}

} // namespace
