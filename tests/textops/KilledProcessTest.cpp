// A rewrite killed at any moment leaves the named file with exactly its old
// bytes or exactly its new bytes, never a mixture or a cut.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textops/BuildSpeed.h"
#include "tests/textops/FileBytes.h"
#include "tests/textops/RecordingSink.h"
#include "tests/textops/TempFolder.h"
#include "textops/InterruptCleanup.h"
#include "textops/TextFileEditor.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the rewrite in a child process; returns its pid.
pid_t startRewrite(const std::string& path, bool cleanUpOnSignal = false)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (cleanUpOnSignal)
            textops::installInterruptCleanup();
        RecordingSink sink;
        CTextFileEditor editor(sink);
        const auto count = editor.ReplaceInFile(path, "old", "NEW!", 1);
        ::_exit(count > 0 ? 0 : 1);
    }
    return pid;
}

int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

TEST(KilledProcess, FileHoldsOldOrNewBytes)
{
    TempFolder folder;
    // About 32 MB, so that the rewrite takes a noticeable moment (a slow build
    // takes as long with less).
    std::string oldBytes, newBytes;
    const std::string oldLine = "line with old text \xD6\xD0\xCE\xC4 and more old text, 0123456789\r\n";
    const std::string newLine = "line with NEW! text \xD6\xD0\xCE\xC4 and more NEW! text, 0123456789\r\n";
    const std::size_t size = (kSlowBuild ? 8u : 32u) * 1000 * 1000;
    while (oldBytes.size() < size) {
        oldBytes += oldLine;
        newBytes += newLine;
    }
    // Undisturbed runs, each prepared as every round is, tell how long a
    // rewrite takes here; the longer of two, since the first is often quicker.
    Clock::duration duration{};
    for (int run = 0; run < 2; ++run) {
        writeBytes("big.txt", oldBytes);
        const auto start = Clock::now();
        const pid_t pid = startRewrite("big.txt");
        ASSERT_GT(pid, 0);
        const int status = waitFor(pid);
        duration = std::max(duration, Clock::now() - start);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(readBytes("big.txt") == newBytes);
    }

    std::mt19937 rng(std::random_device{}());
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    int sawOld = 0, sawNew = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (int round = 0; round < 12 && Clock::now() < deadline; ++round) {
        writeBytes("big.txt", oldBytes);
        // Kill anywhere from the start to a while after the end of the rewrite,
        // and every other round near the end, where the new file is put in place.
        const long long from = round % 2 ? span / 2 : 0;
        const auto delay = std::chrono::microseconds(
            std::uniform_int_distribution<long long>(from, span + span / 2)(rng));
        const pid_t pid = startRewrite("big.txt");
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        waitFor(pid);

        const std::string now = readBytes("big.txt");
        const bool isOld = now == oldBytes;
        const bool isNew = now == newBytes;
        ASSERT_TRUE(isOld || isNew) << "round " << round << ": killed after " << delay.count()
                                    << " us, the file holds " << now.size() << " bytes";
        sawOld += isOld;
        sawNew += isNew;
        // A killed rewrite may leave its work file behind, never anything else.
        for (const std::string& name : entriesOf(".")) {
            if (name == "big.txt")
                continue;
            EXPECT_EQ(name.rfind("tempKiv", 0), 0u) << name;
            ASSERT_EQ(::unlink(name.c_str()), 0) << name;
        }
    }
    RecordProperty("killed_with_old_bytes", sawOld);
    RecordProperty("killed_with_new_bytes", sawNew);
}

// Told to stop (Ctrl-C, a plain kill), a program that asked for it removes the
// work file on its way out, and the named file is old or new as ever.
TEST(KilledProcess, InterruptedRewriteLeavesNoWorkFile)
{
    TempFolder folder;
    std::string oldBytes;
    const std::string oldLine = "line with old text \xD6\xD0\xCE\xC4 and more old text, 0123456789\r\n";
    const std::size_t size = (kSlowBuild ? 8u : 32u) * 1000 * 1000;
    while (oldBytes.size() < size)
        oldBytes += oldLine;
    std::mt19937 rng(std::random_device{}());
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int round = 0; round < 6; ++round) {
        const int sig = signals[round % 3];
        SCOPED_TRACE(sig);
        writeBytes("big.txt", oldBytes);
        const pid_t pid = startRewrite("big.txt", true);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 120)(rng)));
        ::kill(pid, sig);
        const int status = waitFor(pid);
        const std::string now = readBytes("big.txt");
        EXPECT_TRUE(now == oldBytes || now.size() > oldBytes.size()) << now.size();
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), sig);
            EXPECT_EQ(entriesOf("."), std::set<std::string>{"big.txt"});
        }
        for (const std::string& name : entriesOf("."))
            if (name != "big.txt")
                ::unlink(name.c_str());
    }
}

// Every file registered when the signal comes is removed, however many there
// are (a many-file run holds one work file a worker, and a copy beside it).
TEST(KilledProcess, EveryRegisteredFileIsRemovedOnASignal)
{
    TempFolder folder;
    constexpr int kFiles = 40;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        textops::installInterruptCleanup();
        std::vector<std::unique_ptr<textops::InterruptCleanup>> registered;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "work" + std::to_string(i);
            writeBytes(name, "x");
            registered.push_back(std::make_unique<textops::InterruptCleanup>());
            registered.back()->set(name);
        }
        // One registration dropped and its file kept: only registered files go.
        writeBytes("kept", "x");
        textops::InterruptCleanup dropped;
        dropped.set("kept");
        dropped.clear();
        ::raise(SIGTERM);
        ::_exit(3);
    }
    const int status = waitFor(pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"kept"});
}

} // namespace
