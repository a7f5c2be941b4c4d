#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "site/UpdateCheck.h"
#include "tests/site/ClosedPort.h"
#include "tests/site/TestHttpServer.h"

using Mode = TestHttpServer::Mode;

// The site's half of the update check alone: what it reads as the published
// version, with no dialog and no version of the tool's own to compare with.
TEST(PublishedVersion, ReadsTheVersionFile)
{
    struct Case {
        const char* name;
        TestHttpServer::Route route;
        std::optional<std::string> version;
    };
    const Case cases[] = {
        {"one line", {"200 OK", "2.1\r\n", {}, Mode::Answer}, "2.1"},
        {"the tool's own version is a text like any other", {"200 OK", "2.0\r\n", {}, Mode::Answer}, "2.0"},
        {"lines joined, CR dropped, spaces kept", {"200 OK", " 2.\r\n\r1 \n\n", {}, Mode::Answer}, " 2.1 "},
        {"markup after a version", {"200 OK", "2.1\r\n<html>\r\n", {}, Mode::Answer}, std::nullopt},
        {"markup that only the joined text shows", {"200 OK", "\x81\n\x81>\n", {}, Mode::Answer}, std::nullopt},
        {"NUL ends the line's text", {"200 OK", std::string("2.1\0<html>\r\n", 12), {}, Mode::Answer}, "2.1"},
        {"empty file", {"200 OK", "", {}, Mode::Answer}, std::nullopt},
        {"broken off after a line", {"200 OK", "2.1\n2.", {}, Mode::BreakOff}, "2.1"},
        {"error answer with plain text", {"404 Not Found", "not found\r\n", {}, Mode::Answer}, "not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server;
        server.route("/kivver.txt", c.route);
        EXPECT_EQ(FetchPublishedVersion(server.baseUrl(), "probe/1"), c.version);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].path, "/kivver.txt");
        EXPECT_EQ(requests[0].userAgent, "probe/1");
    }
}

TEST(PublishedVersion, NothingWithoutAnAnswer)
{
    ClosedPort port;
    EXPECT_EQ(FetchPublishedVersion(port.baseUrl(), "probe/1"), std::nullopt);
}
