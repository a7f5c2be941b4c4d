// Memory on a very long line: tarn-cli in a process of its own, its peak
// resident set size read from the kernel when it ends. A replacement in a line
// of n bytes holds the line about twice (as read, and as worked on); one that
// holds its search text, the line and what it grows to; a replacement that
// never ends is refused before it grows past its bound.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/cli/CliRunner.h"
#include "tests/textops/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The sanitizers keep freed memory aside for a while and shadow what is
// used: the memory bound holds only without them.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct ChildRun {
    int status = -1;
    long peakKiB = 0;
};

// Runs tarn-cli in `dir` in the C locale and reads its peak memory when it ends.
ChildRun runMeasured(const fs::path& dir, const std::vector<std::string>& args)
{
    ChildRun run;
    const pid_t pid = startCli(dir, dir, "C", args);
    if (pid < 0)
        return run;
    int ws = 0;
    struct rusage usage {};
    if (wait4(pid, &ws, 0, &usage) != pid) {
        ADD_FAILURE() << "wait4: " << std::strerror(errno);
        return run;
    }
    run.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    run.peakKiB = usage.ru_maxrss;
    return run;
}

class LongLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = folder_.path();
    }
    void write(const std::string& bytes) { writeFile(dir_ / "f.txt", bytes); }
    std::string read() { return readFile(dir_ / "f.txt"); }

    // Not entered: each run is started in its own folder (startCli).
    TempFolder folder_{false};
    fs::path dir_;
};

constexpr std::size_t kLine = std::size_t{48} << 20;
// Twice the line, generously more, and what the program takes anyway.
constexpr long kBoundKiB = static_cast<long>(3 * kLine / 1024) + 32 * 1024;

TEST_F(LongLineTest, OneReplacementHoldsTheLineAboutTwice)
{
    std::string line(kLine, 'x');
    line.replace(kLine / 2, 6, "needle");
    write(line + "\r\n");
    const ChildRun run = runMeasured(dir_, {"replace", "--match-case", "f.txt", "needle", "pin"});
    EXPECT_EQ(run.status, 0);
    line.replace(kLine / 2, 6, "pin");
    EXPECT_TRUE(read() == line + "\r\n");
    if (!kSanitized) {
        EXPECT_LT(run.peakKiB, kBoundKiB);
    }
}

// A replacement that holds its search text is made in one pass: the line, as
// read and as worked on, grows only by what the replacements add.
TEST_F(LongLineTest, ReplacementThatHoldsItsSearchTextIsMadeInOnePass)
{
    const std::string bytes = std::string(kLine / 2, 'a') + "\r\n";
    write(bytes);
    for (const char* matchCase : {"--match-case", "--"}) {
        SCOPED_TRACE(matchCase);
        write(bytes);
        const ChildRun run = runMeasured(dir_, {"replace", matchCase, "f.txt", "a", "aa"});
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(read() == std::string(kLine, 'a') + "\r\n");
        if (!kSanitized) {
            EXPECT_LT(run.peakKiB, kBoundKiB);
        }
    }
}

// Any other replacement that would never end grows the line until the bound
// stops it: about twice the longest result of replacing each match once,
// plus 64 MiB. The file is left as it was.
TEST_F(LongLineTest, ReplacementThatNeverEndsIsRefusedWithinTheBound)
{
    constexpr std::size_t kShort = std::size_t{1} << 20;
    constexpr long kRefusedBoundKiB = static_cast<long>((4 * kShort + (std::size_t{64} << 20)) / 1024 * 2) + 32 * 1024;
    const std::string bytes = std::string(kShort, 'x') + "aab\r\n";
    write(bytes);
    for (const char* matchCase : {"--match-case", "--"}) {
        SCOPED_TRACE(matchCase);
        const ChildRun run = runMeasured(dir_, {"replace", matchCase, "f.txt", "ab", "bbaa"});
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(read() == bytes);
        if (!kSanitized) {
            EXPECT_LT(run.peakKiB, kRefusedBoundKiB);
        }
    }
}

} // namespace
