// A rewrite killed at any moment leaves the named file with exactly its old
// bytes or exactly its new bytes, never a mixture or a cut; an append ended by
// a signal leaves whole lines only.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
#include "tests/textops/FaultyFileSystem.h"
#include "tests/textops/FileBytes.h"
#include "tests/textops/RecordingSink.h"
#include "tests/textops/TempFolder.h"
#include "textops/FileAppend.h"
#include "textops/base/FileSystem.h"
#include "textops/durable/InterruptCleanup.h"
#include "ui/TextFileEditor.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the rewrite in a child process; returns its pid.
pid_t startRewrite(const std::string& path)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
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

// Ended by a signal (Ctrl-C, a plain kill, a timer, a user signal, a CPU
// limit...), a program that asked for it removes the work file on its way
// out, wherever it made it, and the named file is old or new as ever.
TEST(KilledProcess, RewriteEndedByASignalLeavesNoWorkFile)
{
    TempFolder folder;
    ASSERT_EQ(::mkdir("dir", 0755), 0);
    std::string oldBytes;
    const std::string oldLine = "line with old text \xD6\xD0\xCE\xC4 and more old text, 0123456789\r\n";
    const std::size_t size = (kSlowBuild ? 8u : 32u) * 1000 * 1000;
    while (oldBytes.size() < size)
        oldBytes += oldLine;
    struct Case {
        int sig;
        bool workInFilesFolder;
    };
    const Case cases[] = {
        {SIGINT, false},  {SIGTERM, false}, {SIGHUP, false},    {SIGQUIT, false},   {SIGUSR1, false},
        {SIGUSR2, false}, {SIGALRM, false}, {SIGXCPU, false},   {SIGVTALRM, false}, {SIGRTMIN, false},
        {SIGTERM, true},  {SIGUSR1, true},  {SIGRTMIN + 1, true},
    };
    std::mt19937 rng(std::random_device{}());
    int signalled = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sig) + (c.workInFilesFolder ? " with the work file in the file's folder" : ""));
        writeBytes("dir/big.txt", oldBytes);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A signal that dumps core by default (SIGQUIT, SIGXCPU) must not leave a core file here.
            ::prctl(PR_SET_DUMPABLE, 0);
            textops::installInterruptCleanup();
            // The current folder refuses the work file: it goes to the file's folder.
            FaultyFileSystem refuse(FaultyFileSystem::Call::Create, 1, EACCES);
            if (c.workInFilesFolder)
                textops::FileSystem::install(&refuse);
            RecordingSink sink;
            CTextFileEditor editor(sink);
            ::_exit(editor.ReplaceInFile("dir/big.txt", "old", "NEW!", 1) > 0 ? 0 : 1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 120)(rng)));
        ::kill(pid, c.sig);
        const int status = waitFor(pid);
        const std::string now = readBytes("dir/big.txt");
        EXPECT_TRUE(now == oldBytes || now.size() > oldBytes.size()) << now.size();
        if (WIFSIGNALED(status)) {
            ++signalled;
            EXPECT_EQ(WTERMSIG(status), c.sig);
            EXPECT_EQ(entriesOf("."), std::set<std::string>{"dir"});
            EXPECT_EQ(entriesOf("dir"), std::set<std::string>{"big.txt"});
        }
        for (const std::string& folderName : {std::string("."), std::string("dir")})
            for (const std::string& name : entriesOf(folderName))
                if (name != "big.txt" && name != "dir")
                    ::unlink((folderName + "/" + name).c_str());
    }
    RecordProperty("ended_during_the_rewrite", signalled);
}

// A file-size limit (ulimit -f) stops the writing of the work file: the
// program is not killed by SIGXFSZ but reports a failed write, the file is
// as it was and the work file is gone.
TEST(KilledProcess, FileSizeLimitIsAFailureNotADeath)
{
    TempFolder folder;
    const std::string bytes = fillerLines(4u << 20) + "old\r\n";
    writeBytes("big.txt", bytes);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        textops::installInterruptCleanup();
        const struct rlimit limit = {1u << 20, 1u << 20};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        RecordingSink sink;
        CTextFileEditor editor(sink);
        editor.ReplaceInFile("big.txt", "old", "new", 1);
        const bool failedWrite = editor.Failed() && editor.LastOutcome().failure == textops::Failure::WorkFile &&
                                 editor.LastOutcome().error == EFBIG;
        ::_exit(failedWrite ? 7 : 1);
    }
    const int status = waitFor(pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_TRUE(readBytes("big.txt") == bytes);
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"big.txt"});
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

// A signal comes to whichever thread does not hold it back: while one thread
// is between creating a work file and registering it, another takes the
// signal. The file is removed all the same.
TEST(KilledProcess, ASignalInAnotherThreadStillRemovesEveryFile)
{
    TempFolder folder;
    std::mt19937 rng(std::random_device{}());
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            textops::installInterruptCleanup();
            std::vector<std::thread> workers;
            for (int t = 0; t < 4; ++t) {
                workers.emplace_back([t] {
                    for (long k = 0;; ++k) {
                        const std::string name = "w" + std::to_string(t) + "-" + std::to_string(k);
                        textops::InterruptCleanup cleanup;
                        {
                            textops::SignalsHeldBack held;
                            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                            if (fd < 0)
                                ::_exit(4);
                            ::close(fd);
                            cleanup.set(name);
                        }
                        ::unlink(name.c_str());
                    }
                });
            }
            for (std::thread& w : workers)
                w.join();
            ::_exit(3);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 20000)(rng)));
        ::kill(pid, SIGTERM);
        const int status = waitFor(pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(entriesOf("."), std::set<std::string>{});
        for (const std::string& name : entriesOf("."))
            ::unlink(name.c_str());
    }
}

// Writes that take a while and store a few bytes each, as on a slow disk:
// a signal then comes in the middle of an append, between two of its writes
// or during one.
class SlowWrites : public textops::FileSystem {
public:
    ssize_t write(int fd, const void* buf, size_t count) override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        return FileSystem::write(fd, buf, std::min<size_t>(count, 4096));
    }
};

// Ended by a signal while it appends a long line (in the thread that appends,
// or in another while several threads append at once, as a many-file run
// does), a program that asked for it cuts the file back before it ends: every
// file holds its old bytes and whole appended lines, never part of one.
TEST(KilledProcess, AppendEndedByASignalLeavesNoPartOfALine)
{
    TempFolder folder;
    std::string content;
    while (content.size() < 130 * 1000)
        content += "appended \xD6\xD0\xCE\xC4 text, 0123456789 ";
    const std::string old = "old line\r\n";
    // The bytes one append adds, from an append that nothing disturbs.
    writeBytes("probe.txt", old);
    ASSERT_TRUE(textops::appendLine("probe.txt", content, false, true).done());
    const std::string appended = readBytes("probe.txt").substr(old.size());
    ASSERT_EQ(::unlink("probe.txt"), 0);

    struct Case {
        int sig;
        int threads; // 1: the signal comes to the thread that appends
    };
    const Case cases[] = {
        {SIGTERM, 1}, {SIGINT, 1},  {SIGHUP, 1},  {SIGPIPE, 1},  {SIGTERM, 4},  {SIGINT, 4},
        {SIGHUP, 4},  {SIGQUIT, 4}, {SIGUSR1, 4}, {SIGALRM, 4}, {SIGRTMIN, 4},
    };
    std::mt19937 rng(std::random_device{}());
    int kept = 0;
    for (const Case& c : cases) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE("signal " + std::to_string(c.sig) + ", " + std::to_string(c.threads) + " threads, round " +
                         std::to_string(round));
            for (int t = 0; t < c.threads; ++t)
                writeBytes("f" + std::to_string(t) + ".txt", old);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::prctl(PR_SET_DUMPABLE, 0);
                textops::installInterruptCleanup();
                static SlowWrites slow;
                textops::FileSystem::install(&slow);
                auto appendForever = [&content](int t) {
                    for (;;)
                        textops::appendLine("f" + std::to_string(t) + ".txt", content, false, true);
                };
                if (c.threads == 1)
                    appendForever(0);
                std::vector<std::thread> workers;
                for (int t = 0; t < c.threads; ++t)
                    workers.emplace_back(appendForever, t);
                for (std::thread& w : workers)
                    w.join();
                ::_exit(3);
            }
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 40000)(rng)));
            ::kill(pid, c.sig);
            const int status = waitFor(pid);
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.sig);
            for (int t = 0; t < c.threads; ++t) {
                const std::string now = readBytes("f" + std::to_string(t) + ".txt");
                ASSERT_EQ(now.compare(0, old.size(), old), 0);
                const std::size_t added = now.size() - old.size();
                EXPECT_EQ(added % appended.size(), 0u) << "file " << t << " gained " << added << " bytes";
                for (std::size_t at = old.size(); at + appended.size() <= now.size(); at += appended.size())
                    ASSERT_EQ(now.compare(at, appended.size(), appended), 0) << "file " << t << " at " << at;
                kept += static_cast<int>(added / appended.size());
            }
            EXPECT_EQ(entriesOf(".").size(), static_cast<std::size_t>(c.threads));
        }
    }
    RecordProperty("whole_appends_kept", kept);
}

} // namespace
