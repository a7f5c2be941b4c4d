// Tarns working on one file at the same time, in processes of their own: they
// take turns, every operation that reports success has its change in the
// final file, and no appended line is lost. No clock is asserted: the waits
// are bounded only by the lock's own limit.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textops/BuildSpeed.h"
#include "tests/textops/FileBytes.h"
#include "tests/textops/TempFolder.h"
#include "textops/FileAppend.h"
#include "textops/FileReplace.h"

using textops::Outcome;

namespace {

// One character a finished operation: 'd' done, 'n' nothing done, 'f' failed.
char statusOf(const Outcome& o)
{
    return o.done() ? 'd' : o.failed() ? 'f' : 'n';
}

// Runs `operations` in a child process; its statuses come back through a pipe.
class Worker {
public:
    explicit Worker(const std::function<std::string()>& operations)
    {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string statuses = operations();
            const bool ok = ::write(fds[1], statuses.data(), statuses.size()) == static_cast<ssize_t>(statuses.size());
            ::_exit(ok ? 0 : 3);
        }
        ::close(fds[1]);
        in_ = fds[0];
    }

    // Waits for the child; its statuses, one a operation.
    std::string finish()
    {
        std::string statuses;
        char buf[256];
        for (;;) {
            const ssize_t got = ::read(in_, buf, sizeof buf);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            statuses.append(buf, static_cast<std::size_t>(got));
        }
        ::close(in_);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return statuses;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
};

std::string replaceIn(const std::string& path, const std::string& find, const std::string& with)
{
    return std::string(1, statusOf(textops::replaceInFile(path, find, with, true)));
}

std::string appendTo(const std::string& path, const std::string& content, bool onlyIfAbsent)
{
    return std::string(1, statusOf(textops::appendLine(path, content, onlyIfAbsent, true)));
}

// Lines that hold both words, so that every line changes in both replaces;
// large enough that the rewrites overlap in time.
std::string sharedFile(const std::string& line)
{
    const std::size_t size = (kSlowBuild ? 4u : 24u) << 20;
    std::string bytes;
    while (bytes.size() < size)
        bytes += line;
    return bytes;
}

TEST(Concurrency, TwoReplacesAtOnceKeepBothEdits)
{
    TempFolder folder;
    const std::string before = sharedFile("alpha and beta, 0123456789 \xD6\xD0\xCE\xC4\r\n");
    const std::string after = sharedFile("ALPHA and BETA, 0123456789 \xD6\xD0\xCE\xC4\r\n");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        writeBytes("t.txt", before);
        Worker a([] { return replaceIn("t.txt", "alpha", "ALPHA"); });
        Worker b([] { return replaceIn("t.txt", "beta", "BETA"); });
        EXPECT_EQ(a.finish(), "d");
        EXPECT_EQ(b.finish(), "d");
        EXPECT_TRUE(readBytes("t.txt") == after);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
    }
}

TEST(Concurrency, ReplaceAndAppendAtOnceKeepBoth)
{
    TempFolder folder;
    const std::string before = sharedFile("alpha line, 0123456789\r\n");
    const std::string after = sharedFile("ALPHA line, 0123456789\r\n");
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const bool onlyIfAbsent = round % 2 == 1;
        writeBytes("t.txt", before);
        Worker a([] { return replaceIn("t.txt", "alpha", "ALPHA"); });
        Worker b([&] { return appendTo("t.txt", "appended", onlyIfAbsent); });
        EXPECT_EQ(a.finish(), "d");
        EXPECT_EQ(b.finish(), "d");
        EXPECT_TRUE(readBytes("t.txt") == after + "\r\nappended\r\n");
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
    }
}

// A writer appends a line every few milliseconds while replaces run one after
// another on the same file.
TEST(Concurrency, WriterAppendingAllTheTimeLosesNoLine)
{
    TempFolder folder;
    constexpr int kLines = 200;
    constexpr int kReplaces = 8;
    std::string before;
    for (int i = 0; i < kReplaces; ++i)
        before += "token" + std::to_string(i) + " " + sharedFile("filler line, 0123456789\r\n").substr(0, 1 << 20);
    writeBytes("t.txt", before);

    Worker writer([] {
        std::string statuses;
        for (int i = 0; i < kLines; ++i) {
            statuses += appendTo("t.txt", "line " + std::to_string(i), false);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return statuses;
    });
    Worker replacer([] {
        std::string statuses;
        for (int i = 0; i < kReplaces; ++i) {
            statuses += replaceIn("t.txt", "token" + std::to_string(i) + " ", "TOKEN" + std::to_string(i) + " ");
            // A breath between two replaces, as a user's would be: the writer
            // gets its turns without waiting for all of them.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return statuses;
    });
    EXPECT_EQ(writer.finish(), std::string(kLines, 'd'));
    EXPECT_EQ(replacer.finish(), std::string(kReplaces, 'd'));

    const std::string now = readBytes("t.txt");
    for (int i = 0; i < kLines; ++i)
        EXPECT_NE(now.find("\r\nline " + std::to_string(i) + "\r\n"), std::string::npos) << "line " << i;
    for (int i = 0; i < kReplaces; ++i) {
        EXPECT_EQ(now.find("token" + std::to_string(i) + " "), std::string::npos) << i;
        EXPECT_NE(now.find("TOKEN" + std::to_string(i) + " "), std::string::npos) << i;
    }
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
}

} // namespace
