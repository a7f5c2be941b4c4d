#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "site/UpdateCheck.h"
#include "tests/site/ClosedPort.h"
#include "tests/site/TestHttpServer.h"

using Mode = TestHttpServer::Mode;

namespace {

// "2.1\r\n", gzip-compressed.
const char kGzipped21[] = "\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\x03\x33\xD2\x33\xE4\xE5\x02\x00\x02\xDC\xFC\x2D\x05\x00\x00\x00";

// What one fetch in a child process came to, and what it cost.
struct ChildFetch {
    bool exited = false;
    bool gotNothing = false;
    double seconds = 0;
    long peakKiB = 0; // maximum resident set size of the child
};

// Runs the fetch in a child process, so that its peak memory is its own.
ChildFetch fetchInChild(const std::string& siteUrl)
{
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
        _exit(FetchPublishedVersion(siteUrl, "probe/1") ? 1 : 0);
    ChildFetch result;
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.exited = WIFEXITED(status);
    result.gotNothing = result.exited && WEXITSTATUS(status) == 0;
    result.peakKiB = usage.ru_maxrss;
    return result;
}

} // namespace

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
        // Only a success holds a version: an error page's plain text is none.
        {"404 with plain text", {"404 Not Found", "File not found\r\n", {}, Mode::Answer}, std::nullopt},
        {"503 with plain text", {"503 Service Unavailable", "2.1\r\n", {}, Mode::Answer}, std::nullopt},
        {"204 without body", {"204 No Content", "", {}, Mode::Answer}, std::nullopt},
        {"gzip-encoded", {"200 OK", std::string(kGzipped21, sizeof kGzipped21 - 1), {"Content-Encoding: gzip"}, Mode::Answer}, "2.1"},
        {"a version file of the largest size", {"200 OK", std::string(kUpdateMaxVersionFile, '9'), {}, Mode::Answer},
         std::string(kUpdateMaxVersionFile, '9')},
        {"one byte more is no version file", {"200 OK", std::string(kUpdateMaxVersionFile + 1, '9'), {}, Mode::Answer}, std::nullopt},
        {"a long answer after a version line", {"200 OK", "2.1\n" + std::string(kUpdateMaxVersionFile, '9'), {}, Mode::Answer}, std::nullopt},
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

// A hostile or broken site: the check ends with nothing, quickly and with
// little memory, however much the site sends.
TEST(PublishedVersion, AFloodingSiteEndsTheCheckAtOnceWithNothing)
{
    const struct {
        const char* name;
        Mode mode;
    } cases[] = {
        {"a 1 GiB answer", Mode::Flood},
        {"a 1 GiB answer of no announced length", Mode::FloodUnannounced},
        {"an endless chunked answer", Mode::EndlessChunks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server;
        server.route("/kivver.txt", {"200 OK", "2.1\r\n", {}, c.mode});
        const ChildFetch fetch = fetchInChild(server.baseUrl());
        ASSERT_TRUE(fetch.exited);
        EXPECT_TRUE(fetch.gotNothing);
        EXPECT_LT(fetch.seconds, std::chrono::duration<double>(kUpdateCheckTimeout).count());
        EXPECT_LT(fetch.peakKiB, 100 * 1024) << "peak memory in KiB";
        std::printf("%s: %.3f s, peak memory %ld KiB\n", c.name, fetch.seconds, fetch.peakKiB);
    }
}
