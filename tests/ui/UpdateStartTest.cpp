#include <cstdlib>
#include <string>

#include "platform/MessageBox.h"
#include "site/SiteGlobals.h"
#include "tests/site/TestHttpServer.h"
#include "tests/ui/TarnDlgTest.h"
#include "ui/Resource.h"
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
        CTarnDlg::UpdateCheck previousCheck = CTarnDlg::SetUpdateCheck([&] { return CheckForUpdate(server.baseUrl()); });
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

} // namespace
