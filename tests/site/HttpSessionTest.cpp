/*
 * Tests HttpSession against a TestHttpServer on the loopback address. openUrl starts a response,
 * readLine hands out its body line by line until it returns false, and failures surface as an
 * HttpError carrying a curl code. The helpers route one path on a shared server and read every
 * line through a fresh session. The cases cover line splitting, bodies of error statuses,
 * redirection, a refused connection, a broken-off transfer, stalled and trickling servers, and
 * reuse of one session for a second response.
 */
#include <chrono>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "site/HttpError.h"
#include "site/HttpSession.h"
#include "tests/site/ClosedPort.h"
#include "tests/site/TestHttpServer.h"

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

namespace {

// Every line that readLine hands out until it reports that nothing is left.
Lines readAll(HttpSession& session)
{
    Lines lines;
    std::string line;
    // An error is not caught here: it is thrown out of the loop and reaches the test.
    while (session.readLine(line))
        lines.push_back(line);
    return lines;
}

Lines fetch(TestHttpServer& server, TestHttpServer::Route route)
{
    // A route replaces any earlier one for the same path, so one server can serve case after case.
    server.route("/file", std::move(route));
    // Each fetch uses a new session, so nothing read in an earlier case carries over.
    HttpSession session("probe/1");
    session.openUrl(server.baseUrl() + "file");
    return readAll(session);
}

std::string numberedLines(int count, const char* end)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + end;
    return text;
}

} // namespace

TEST(HttpSession, ReadsLinesOfTheBody)
{
    const std::string longLine(100000, 'x'); // far beyond one receive buffer
    Lines many;
    for (int i = 0; i < 5000; ++i)
        many.push_back("line " + std::to_string(i));
    struct Case {
        const char* name;
        std::string body;
        Lines lines;
    };
    const Case cases[] = {
        {"empty body", "", {}},
        {"CR LF line", "2.1\r\n", {"2.1"}},
        {"last line without LF", "a\nb", {"a", "b"}},
        {"a CR never ends a line", "2.\r0", {"2.0"}},
        {"every CR is dropped", "\r2\r.1\r\r\n", {"2.1"}},
        {"empty lines are lines", "2.0\n\n", {"2.0", ""}},
        {"spaces are kept", " 2.0 \n", {" 2.0 "}},
        {"NUL bytes are kept", std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
        {"GBK bytes are kept", "\xB0\xE6\xB1\xBE\n", {"\xB0\xE6\xB1\xBE"}},
        {"long line", longLine + "\r\n", {longLine}},
        {"many lines across buffer fills", numberedLines(5000, "\r\n"), many},
    };
    TestHttpServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Answer mode sends a Content-Length equal to the body's size, so the transfer ends
        // cleanly exactly where the body does.
        EXPECT_EQ(fetch(server, {"200 OK", c.body, {}, TestHttpServer::Mode::Answer}), c.lines);
    }
}

TEST(HttpSession, ReadsTheBodyOfAnErrorAnswer)
{
    TestHttpServer server;
    // An error status does not make readLine fail: the 404 body is read like any other. The empty
    // 500 body gives no lines.
    EXPECT_EQ(fetch(server, {"404 Not Found", "not found\n", {}, TestHttpServer::Mode::Answer}), Lines{"not found"});
    EXPECT_EQ(fetch(server, {"500 Internal Server Error", "", {}, TestHttpServer::Mode::Answer}), Lines{});
}

TEST(HttpSession, SendsAGetWithItsUserAgent)
{
    TestHttpServer server;
    fetch(server, {"200 OK", "1\n", {}, TestHttpServer::Mode::Answer});
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/file");
    EXPECT_EQ(requests[0].userAgent, "probe/1");
}

TEST(HttpSession, FollowsRedirections)
{
    TestHttpServer server;
    // The session follows the Location header, so the server records two requests. The second one
    // must still carry the session's user agent.
    server.route("/old", {"302 Found", "<a href=\"/new\">moved</a>\n", {"Location: /new"}, TestHttpServer::Mode::Answer});
    server.route("/new", {"200 OK", "2.1\n", {}, TestHttpServer::Mode::Answer});
    HttpSession session("probe/1");
    session.openUrl(server.baseUrl() + "old");
    EXPECT_EQ(readAll(session), Lines{"2.1"});
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, "/new");
    EXPECT_EQ(requests[1].userAgent, "probe/1");
}

TEST(HttpSession, OpenFailsWhenTheConnectionIsRefused)
{
    ClosedPort port;
    HttpSession session("probe/1");
    // The timeout only bounds a connection attempt that hangs. A refusal must still come back as
    // CURLE_COULDNT_CONNECT, not as a timeout.
    session.setConnectTimeout(3000ms);
    try {
        session.openUrl(port.baseUrl() + "file");
        FAIL() << "openUrl succeeded";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.code(), CURLE_COULDNT_CONNECT);
    }
    // After a failed open, readLine returns false and empties the line: "untouched" must come back
    // as "".
    std::string line = "untouched";
    EXPECT_FALSE(session.readLine(line));
    EXPECT_EQ(line, "");
}

TEST(HttpSession, ABrokenOffTransferHandsOutItsCompleteLinesThenFails)
{
    TestHttpServer server;
    // BreakOff announces 108 bytes for this 8-byte body and then closes, so the transfer ends
    // short of its length.
    server.route("/file", {"200 OK", "2.1\nhalf", {}, TestHttpServer::Mode::BreakOff});
    HttpSession session("probe/1");
    session.openUrl(server.baseUrl() + "file");
    std::string line;
    ASSERT_TRUE(session.readLine(line));
    EXPECT_EQ(line, "2.1");
    EXPECT_THROW(session.readLine(line), HttpError); // "half" never ended: it is lost
}

TEST(HttpSession, TheTransferBoundEndsAStalledOrTricklingServer)
{
    // Stall sends nothing after the request. Trickle sends one byte every 50 ms against a
    // 100000000-byte length, so only a bound on the whole transfer ends it.
    constexpr auto bound = 300ms;
    TestHttpServer server;
    server.route("/stall", {"200 OK", "", {}, TestHttpServer::Mode::Stall});
    server.route("/trickle", {"200 OK", "", {}, TestHttpServer::Mode::Trickle});
    for (const char* path : {"stall", "trickle"}) {
        SCOPED_TRACE(path);
        HttpSession session("probe/1");
        session.setTimeout(bound);
        const auto started = std::chrono::steady_clock::now();
        try {
            session.openUrl(server.baseUrl() + path);
            std::string line;
            while (session.readLine(line)) {
            }
            FAIL() << "the transfer ended without a failure";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.code(), CURLE_OPERATION_TIMEDOUT);
        }
        // The extra 2 s allows for scheduling. Going past it means the bound did not stop the
        // transfer.
        EXPECT_LT(std::chrono::steady_clock::now() - started, bound + 2s);
    }
}

TEST(HttpSession, ASessionServesOneResponseAfterAnother)
{
    TestHttpServer server;
    server.route("/a", {"200 OK", "a1\na2\n", {}, TestHttpServer::Mode::Answer});
    server.route("/b", {"200 OK", "b1\n", {}, TestHttpServer::Mode::Answer});
    HttpSession session("probe/1");
    session.openUrl(server.baseUrl() + "a");
    std::string line;
    ASSERT_TRUE(session.readLine(line));
    // The unread rest of /a is dropped, and the next openUrl starts a fresh response on the same
    // session.
    session.closeFile(); // a2 is left unread
    session.openUrl(server.baseUrl() + "b");
    EXPECT_EQ(readAll(session), Lines{"b1"});
}
