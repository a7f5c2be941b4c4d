/*
 * Tests CheckForUpdate against a local TestHttpServer: which version-file answers lead to a
 * prompt, the exact prompt bytes, the request sent, what each answer to the prompt opens, and how
 * quickly it gives up on a closed port or a stalled server. UpdateCheckTest fixes the version at
 * 2.0 and sets the app name. It replaces the message box and URL opener hooks with ones that
 * record into boxes and opened and answer with answer; TearDown restores the hooks and the
 * version.
 */
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/AppName.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "site/SiteGlobals.h"
#include "site/UpdateCheck.h"
#include "tests/site/ClosedPort.h"
#include "tests/site/TestHttpServer.h"
#include "ui/UpdateOffer.h"

using namespace std::chrono_literals;
using Mode = TestHttpServer::Mode;

namespace {

// The prompt as the user must see it, in code-page 936 bytes.
std::string expectedPrompt(const std::string& oldVersion, const std::string& newVersion, const std::string& site)
{
    // The fixed prompt bytes are spliced with the old version, the new version and the site; the
    // new version goes in exactly as received, so " 2.0" keeps its leading space.
    return "\xB5\xB1\xC7\xB0\xC8\xED\xBC\xFE\xB0\xE6\xB1\xBE " + oldVersion + " ,\n\n"           // 当前软件版本
           "\xB9\xD9\xB7\xBD\xCD\xF8\xD5\xBE\xB7\xA2\xCF\xD6\xD0\xC2\xB0\xE6\xB1\xBE " + newVersion // 官方网站发现新版本
           + " \n\n\xC7\xEB\xB7\xC3\xCE\xCA\xB9\xD9\xB7\xBD\xCD\xF8\xD5\xBE " + site                // 请访问官方网站
           + " \xCF\xC2\xD4\xD8\xD7\xEE\xD0\xC2\xB0\xE6\xB1\xBE\xA1\xA3\n\n\n"                         // 下载最新版本。
             "\xD2\xAA\xC1\xA2\xBC\xB4\xCF\xC2\xD4\xD8\xD0\xC2\xB0\xE6\xB1\xBE\xC2\xF0\xA3\xBF";       // 要立即下载新版本吗？
}

// Runs the check with the platform's message box and URL opener answered here.
class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The check must reach the test's server directly, whatever proxy the machine names.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
        savedVersion_ = g_strVersion;
        // The previous version is saved for TearDown, and 2.0 gives every case the same baseline
        // to compare against.
        g_strVersion = "2.0";
        AfxSetAppName("tarn");
        savedBoxHook_ = SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            // Every box gets the same answer whatever its type, so a test sets answer before
            // calling check.
            return answer;
        });
        savedOpenerHook_ = SetUrlOpenerHook([this](const std::string& url) { opened.push_back(url); });
    }

    void TearDown() override
    {
        SetMessageBoxHook(savedBoxHook_);
        SetUrlOpenerHook(savedOpenerHook_);
        g_strVersion = savedVersion_;
    }

    // In these tests the result is false after Yes and true otherwise, including when nothing is
    // offered.
    bool check(const std::string& site) { return CheckForUpdate(site); }

    int answer = IDNO;
    std::vector<MessageBoxRequest> boxes;
    std::vector<std::string> opened;

private:
    std::string savedVersion_;
    MessageBoxHook savedBoxHook_;
    UrlOpenerHook savedOpenerHook_;
};

} // namespace

TEST_F(UpdateCheckTest, PromptsOnlyForANewerVersion)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, TestHttpServer::Route>> routes;
        std::optional<std::string> offered; // the version text of the prompt; none when no prompt
    };
    // Builds a single route serving body at /kivver.txt with 200 OK, answered normally unless
    // another mode is given.
    auto file = [](std::string body, Mode mode = Mode::Answer) {
        return std::vector<std::pair<std::string, TestHttpServer::Route>>{
            {"/kivver.txt", {"200 OK", std::move(body), {}, mode}}};
    };
    const std::string longVersion(300, '9');
    // The outcomes fix the rules: lines are joined after their line ends are removed, so
    // "2.\r\n1\r\n" offers "2.1"; a NUL cuts the text, so "2.1\0<html>" offers "2.1"; a broken-off
    // answer keeps its complete first line; non-200 answers are never offered even with a version
    // body, while a redirect is followed; surrounding spaces stay, and "2.0 " is offered as newer.
    const std::vector<Case> cases = {
        {"same version", file("2.0\r\n"), std::nullopt},
        {"newer version", file("2.1\r\n"), "2.1"},
        {"older version", file("1.9"), std::nullopt},
        {"the same version written longer", file("2.00\r\n"), std::nullopt},
        {"newer by a part of its own", file("2.0.1\r\n"), "2.0.1"},
        {"lines are joined", file("2.\r\n1\r\n"), "2.1"},
        {"markup after a version", file("2.1\r\n<html>\r\n"), std::nullopt},
        {"markup split by lead bytes over two lines", file("\x81\n\x81>\n"), std::nullopt},
        {"trailing space", file("2.0 \r\n"), "2.0 "},
        {"leading space", file(" 2.0\r\n"), " 2.0"},
        {"CR inside a line", file("2.\r0"), std::nullopt},
        {"empty last line", file("2.0\n\n"), std::nullopt},
        {"300-byte line", file(longVersion + "\r\n"), longVersion},
        {"empty file", file(""), std::nullopt},
        {"NUL ends the line's text", file(std::string("2.1\0<html>\r\n", 12)), "2.1"},
        {"NUL after the same version", file(std::string("2.0\0junk", 8)), std::nullopt},
        {"broken off after a line", file("2.1\n2.", Mode::BreakOff), "2.1"},
        {"404 with plain text", {{"/kivver.txt", {"404 Not Found", "File not found\r\n", {}, Mode::Answer}}}, std::nullopt},
        {"503 with plain text", {{"/kivver.txt", {"503 Service Unavailable", "2.1\r\n", {}, Mode::Answer}}}, std::nullopt},
        {"404 with HTML",
         {{"/kivver.txt", {"404 Not Found", "<html>\r\n<body>not found</body>\r\n</html>\r\n", {}, Mode::Answer}}},
         std::nullopt},
        {"404 without body", {{"/kivver.txt", {"404 Not Found", "", {}, Mode::Answer}}}, std::nullopt},
        {"redirect",
         {{"/kivver.txt", {"301 Moved Permanently", "", {"Location: /v2/kivver.txt"}, Mode::Answer}},
          {"/v2/kivver.txt", {"200 OK", "2.1\r\n", {}, Mode::Answer}}},
         "2.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server;
        for (const auto& [path, route] : c.routes)
            server.route(path, route);
        boxes.clear();
        opened.clear();

        // With answer left at IDNO, check returns true in every case and opens nothing.
        EXPECT_TRUE(check(server.baseUrl()));
        EXPECT_TRUE(opened.empty());
        if (!c.offered) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        // Asserted so boxes[0] below exists; exactly one prompt per offered version.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, expectedPrompt("2.0", *c.offered, server.baseUrl()));
        EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
    }
}

TEST_F(UpdateCheckTest, PromptBytes)
{
    TestHttpServer server;
    server.route("/kivver.txt", {"200 OK", "2.1\r\n", {}, Mode::Answer});
    check(server.baseUrl());
    ASSERT_EQ(boxes.size(), 1u);
    // 当前软件版本 2.0 ,\n\n官方网站发现新版本 2.1 \n\n请访问官方网站 <site> 下载最新版本。\n\n\n要立即下载新版本吗？
    EXPECT_EQ(boxes[0].text,
              "\xB5\xB1\xC7\xB0\xC8\xED\xBC\xFE\xB0\xE6\xB1\xBE 2.0 ,\n\n"
              "\xB9\xD9\xB7\xBD\xCD\xF8\xD5\xBE\xB7\xA2\xCF\xD6\xD0\xC2\xB0\xE6\xB1\xBE 2.1 \n\n"
              "\xC7\xEB\xB7\xC3\xCE\xCA\xB9\xD9\xB7\xBD\xCD\xF8\xD5\xBE "
                  + server.baseUrl()
                  + " \xCF\xC2\xD4\xD8\xD7\xEE\xD0\xC2\xB0\xE6\xB1\xBE\xA1\xA3\n\n\n"
                    "\xD2\xAA\xC1\xA2\xBC\xB4\xCF\xC2\xD4\xD8\xD0\xC2\xB0\xE6\xB1\xBE\xC2\xF0\xA3\xBF");
}

// Each body is sent without a line end and must appear verbatim in the prompt, so a version
// spelled like a placeholder is not replaced.
TEST_F(UpdateCheckTest, PlaceholdersInTheVersionTextStayAsTheyAre)
{
    // Each replacement goes on after the text it inserted, and OLDVER is
    // replaced before the version text is put in.
    for (const char* version : {"OLDVER", "NEWVER", "NEWVERNEWVER"}) {
        SCOPED_TRACE(version);
        TestHttpServer server;
        server.route("/kivver.txt", {"200 OK", version, {}, Mode::Answer});
        boxes.clear();
        check(server.baseUrl());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, expectedPrompt("2.0", version, server.baseUrl()));
    }
}

TEST_F(UpdateCheckTest, RequestsTheVersionFileWithTheApplicationNameAsUserAgent)
{
    TestHttpServer server;
    server.route("/kivver.txt", {"200 OK", "2.0\r\n", {}, Mode::Answer});
    check(server.baseUrl());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/kivver.txt");
    // One GET for the version file, with the app name set in SetUp as the user agent.
    EXPECT_EQ(requests[0].userAgent, "tarn");
}

TEST_F(UpdateCheckTest, OnlyYesOpensTheDownloadAddress)
{
    struct Case {
        const char* name;
        int answer;
        bool result;
    };
    // IDOK stands for a box closed without Yes or No; only IDYES opens the site plus
    // software/kiv.zip and makes check return false.
    const Case cases[] = {
        {"yes", IDYES, false},
        {"no", IDNO, true},
        {"closed without an answer", IDOK, true},
    };
    // One server serves every case, and each case fetches the version file again.
    TestHttpServer server;
    server.route("/kivver.txt", {"200 OK", "2.1\r\n", {}, Mode::Answer});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        opened.clear();
        EXPECT_EQ(check(server.baseUrl()), c.result);
        if (c.answer == IDYES)
            EXPECT_EQ(opened, std::vector<std::string>{server.baseUrl() + "software/kiv.zip"});
        else
            EXPECT_TRUE(opened.empty());
    }
}

TEST_F(UpdateCheckTest, NoNetworkMeansNoPrompt)
{
    // ClosedPort gives an address that refuses connections; check must still return true, show
    // nothing, and finish within kUpdateConnectTimeout.
    ClosedPort port;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(check(port.baseUrl()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, kUpdateConnectTimeout);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpdateCheckTest, GivesUpOnAStalledServerWithinItsBound)
{
    TestHttpServer server;
    // The stalled server accepts the request but never answers; the check may take up to
    // kUpdateCheckTimeout plus two seconds of slack.
    server.route("/kivver.txt", {"200 OK", "", {}, Mode::Stall});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(check(server.baseUrl()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, kUpdateCheckTimeout + 2s);
    EXPECT_TRUE(boxes.empty());
}
