// The many-file engine as a library: what a listener hears on a small tree
// (order, skips by reason, changes as data, the summary), that its calls
// never overlap, and that a stop is honoured.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "batch/Batch.h"
#include "tests/textops/FileBytes.h"
#include "tests/textops/TempFolder.h"
#include "textops/base/FileSystem.h"
#include "textops/durable/TargetFile.h"

namespace fs = std::filesystem;

namespace {

// Writes down every event as a line of text; checks that no two calls overlap.
class RecordingListener : public batch::Listener {
public:
    std::vector<std::string> events;
    // Each file's diff, as path, a colon and its hunks.
    std::vector<std::string> changes;
    std::map<std::string, textops::Outcome> outcomes;
    batch::Summary summary;
    int finishedCalls = 0;
    int progressCalls = 0;
    bool overlapped = false;
    // Run inside fileDone() and progress(), after the event is written down.
    std::function<void(const std::string& path)> onDone;
    std::function<void(const std::string& path)> onProgress;

    void fileDone(const std::string& path, const textops::Outcome& outcome, const textops::FileDiff& c) override
    {
        Call call(*this);
        const char* status = outcome.done() ? "done" : outcome.failed() ? "failed" : "nothing";
        events.push_back(path + ": " + status + " " + std::to_string(outcome.count) +
                         (outcome.failure == textops::Failure::Cancelled ? " (cancelled)" : ""));
        if (!c.hunks.empty()) {
            std::string text = path + ":\n";
            c.hunks.read([&](std::string_view piece) { text += piece; });
            changes.push_back(text);
        }
        outcomes[path] = outcome;
        if (onDone)
            onDone(path);
    }
    void fileSkipped(const std::string& path, batch::SkipReason reason, int) override
    {
        Call call(*this);
        events.push_back(path + ": skipped " + batch::skipReasonName(reason));
    }
    void fileFailed(const std::string& path, int error, const std::string& what) override
    {
        Call call(*this);
        events.push_back(path + ": failed, " + (error != 0 ? std::strerror(error) : what));
    }
    void notice(const std::string& path, const std::string& message) override
    {
        Call call(*this);
        events.push_back(path + ": notice " + message);
    }
    void progress(std::uint64_t, const std::string& current) override
    {
        Call call(*this);
        ++progressCalls;
        if (onProgress)
            onProgress(current);
    }
    void finished(const batch::Summary& s) override
    {
        Call call(*this);
        ++finishedCalls;
        summary = s;
    }

private:
    struct Call {
        explicit Call(RecordingListener& l) : l_(l)
        {
            if (l_.inCall_.exchange(true))
                l_.overlapped = true;
        }
        ~Call() { l_.inCall_ = false; }
        RecordingListener& l_;
    };
    std::atomic<bool> inCall_{false};
};

class BatchRunTest : public ::testing::Test {
protected:
    // Every kind of entry a walk meets, in a folder "tree" of the current one.
    void makeTree()
    {
        for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
                 {"a.txt", "hello\r\n"},
                 {"b.md", "hello\n"},
                 {"sub/c.txt", "say hello\r\n"},
                 {"sub/deep/d.txt", "no match\r\n"},
                 {".hidden.txt", "hello\r\n"},
                 {".hdir/e.txt", "hello\r\n"},
                 {"bin.dat", std::string("hel\0lo hello", 12)},
                 {"u16.txt", std::string("\xFF\xFEh\0e\0l\0l\0o\0", 12)}, // UTF-16: edited
             }) {
            fs::create_directories(fs::path("tree/" + name).parent_path());
            writeBytes("tree/" + name, bytes);
        }
        fs::create_symlink("a.txt", "tree/link.txt");
        ASSERT_EQ(mkfifo("tree/fifo", 0644), 0);
    }

    // Files f0.txt ... in "flat", each with one "hello".
    void makeFlat(int files)
    {
        fs::create_directory("flat");
        for (int k = 0; k < files; ++k)
            writeBytes("flat/f" + std::to_string(k) + ".txt", "hello\n");
    }

    static batch::Settings replacing(const std::string& path)
    {
        batch::Settings s;
        s.paths = {path};
        s.find = "hello";
        s.replacement = "bye";
        s.selection.noIgnore = true;
        return s;
    }

    TempFolder folder_;
};

TEST_F(BatchRunTest, EventsComeInPathOrderWithTheirReasonsAndTheSummaryCountsThem)
{
    makeTree();
    batch::Settings settings = replacing("tree");
    settings.paths.push_back("tree/nothere");
    settings.jobs = 4;
    RecordingListener listener;

    const batch::Summary summary = batch::run(settings, listener);

    EXPECT_EQ(listener.events, (std::vector<std::string>{
                                   "tree/.hdir: skipped hidden",
                                   "tree/.hidden.txt: skipped hidden",
                                   "tree/a.txt: done 1",
                                   "tree/b.md: done 1",
                                   "tree/bin.dat: skipped binary",
                                   "tree/fifo: skipped special",
                                   "tree/link.txt: skipped symbolic link",
                                   "tree/sub/c.txt: done 1",
                                   "tree/sub/deep/d.txt: nothing 0",
                                   "tree/u16.txt: done 1",
                                   "tree/nothere: failed, No such file or directory",
                               }));
    EXPECT_FALSE(listener.overlapped);
    EXPECT_EQ(listener.progressCalls, 6); // the files handed to workers: the binary one is told there
    EXPECT_EQ(listener.finishedCalls, 1);
    EXPECT_EQ(summary.changedFiles(), 4);
    EXPECT_EQ(summary.replacements(), 4);
    EXPECT_EQ(summary.unchangedFiles(), 1);
    EXPECT_EQ(summary.skipped(batch::SkipReason::Hidden), 2);
    EXPECT_EQ(summary.skipped(batch::SkipReason::Binary), 1);
    EXPECT_EQ(summary.skipped(batch::SkipReason::Special), 1);
    EXPECT_EQ(summary.skipped(batch::SkipReason::Link), 1);
    EXPECT_EQ(summary.skipped(batch::SkipReason::Utf16), 0);
    EXPECT_EQ(readBytes("tree/u16.txt"), std::string("\xFF\xFE" "b\0y\0e\0", 8));
    EXPECT_EQ(summary.failedPaths(), std::vector<std::string>{"tree/nothere"});
    EXPECT_EQ(summary.exitStatus(), 2);
    EXPECT_FALSE(summary.stopped());
    EXPECT_EQ(listener.summary.changedFiles(), 4);
    EXPECT_EQ(readBytes("tree/sub/c.txt"), "say bye\r\n");
    EXPECT_EQ(readBytes("tree/.hidden.txt"), "hello\r\n");
}

// Globs with and without regard to letter case, and the include globs that
// matched no file's name told in the summary (an excluded file counts as
// matched: the glob was not mistyped).
TEST_F(BatchRunTest, GlobsMatchWithOrWithoutCaseAndUnmatchedIncludesAreTold)
{
    for (const char* name : {"g/A.INI", "g/b.Conf", "g/c.txt", "g/SUB/d.ini"}) {
        fs::create_directories(fs::path(name).parent_path());
        writeBytes(name, "hello\n");
    }
    const struct {
        const char* name;
        std::vector<std::string> includes, excludes;
        bool ignoreCase;
        std::vector<std::string> done, unmatched;
    } cases[] = {
        {"case counts", {"*.ini", "*.conf"}, {}, false, {"g/SUB/d.ini: done 1"}, {"*.conf"}},
        {"case ignored", {"*.ini", "*.conf"}, {}, true,
         {"g/A.INI: done 1", "g/SUB/d.ini: done 1", "g/b.Conf: done 1"}, {}},
        {"a folder excluded without regard to case", {"*.ini"}, {"sub"}, true, {"g/A.INI: done 1"}, {}},
        {"a mistyped glob among others", {"*.INI", "*.inii"}, {}, false, {"g/A.INI: done 1"}, {"*.inii"}},
        {"an excluded file still matched its glob", {"*.txt"}, {"c.*"}, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        batch::Settings settings = replacing("g");
        settings.dryRun = true;
        settings.selection.includes = c.includes;
        settings.selection.excludes = c.excludes;
        settings.selection.globsIgnoreCase = c.ignoreCase;
        RecordingListener listener;
        const batch::Summary summary = batch::run(settings, listener);
        EXPECT_EQ(listener.events, c.done);
        EXPECT_EQ(summary.unmatchedIncludes(), c.unmatched);
    }
}

// A dry run tells each file's changes as the hunks of a unified diff, in
// path order, and changes nothing; an append goes after the last line, or
// ends it first when it has no line end.
TEST_F(BatchRunTest, DryRunTellsChangesAsHunks)
{
    fs::create_directory("d");
    writeBytes("d/a.txt", "x\nhello a\nhello\nz\nhello\n");
    writeBytes("d/b.txt", "one\ntwo");
    writeBytes("d/c.txt", "one\n");
    batch::Settings settings = replacing("d/a.txt");
    settings.encoding = textops::EncodingChoice::Utf8; // every line end kept
    settings.dryRun = true;
    RecordingListener replace;
    EXPECT_EQ(batch::run(settings, replace).replacements(), 3);
    const std::vector<std::string> expected = {
        "d/a.txt:\n@@ -1,5 +1,5 @@\n x\n-hello a\n-hello\n+bye a\n+bye\n z\n-hello\n+bye\n"};
    EXPECT_EQ(replace.changes, expected);

    settings.operation = batch::Settings::Operation::Append;
    settings.content = "more";
    settings.paths = {"d/b.txt", "d/c.txt"};
    RecordingListener append;
    EXPECT_EQ(batch::run(settings, append).changedFiles(), 2);
    const std::vector<std::string> appended = {
        "d/b.txt:\n@@ -1,2 +1,3 @@\n one\n-two\n\\ No newline at end of file\n+two\n+more\n",
        "d/c.txt:\n@@ -1 +1,2 @@\n one\n+more\n"};
    EXPECT_EQ(append.changes, appended);

    EXPECT_EQ(readBytes("d/a.txt"), "x\nhello a\nhello\nz\nhello\n");
    EXPECT_EQ(readBytes("d/b.txt"), "one\ntwo");
    EXPECT_EQ(readBytes("d/c.txt"), "one\n");
}

// Two links to one file with many changes, briefly locked by another program:
// the dry run of each waits for that lock only, never for the other's
// delivery, so both are told and neither fails. (A replace gives each name a
// file of its own: both are edited.)
TEST_F(BatchRunTest, DryRunOfLinkedFilesUnderAnOutsideLockGoesThrough)
{
    fs::create_directory("links");
    std::string bytes;
    for (int k = 0; k < 100000; ++k)
        bytes += "hello " + std::to_string(k) + "\n";
    writeBytes("links/a.txt", bytes);
    ASSERT_EQ(::link("links/a.txt", "links/b.txt"), 0);
    const int fd = ::open("links/a.txt", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    std::thread release([fd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::close(fd);
    });
    const auto limit = textops::TargetFile::setLockWaitLimit(std::chrono::seconds(10));
    batch::Settings settings = replacing("links");
    settings.dryRun = true;
    settings.jobs = 2;
    RecordingListener listener;
    const batch::Summary summary = batch::run(settings, listener);
    release.join();
    textops::TargetFile::setLockWaitLimit(limit);
    EXPECT_EQ(summary.changedFiles(), 2);
    EXPECT_EQ(summary.replacements(), 200000);
    EXPECT_EQ(listener.changes.size(), 2u);
}

// A list of files from a dry run: exactly those are handled; one that was
// written since the dry run found it is left alone, and one gone since is
// told as such, not as a file that cannot be read.
TEST_F(BatchRunTest, ListedFilesAreHandledOnlyWhileAsTheDryRunFoundThem)
{
    makeTree();
    batch::Settings settings = replacing("tree");
    settings.dryRun = true;
    RecordingListener preview;
    batch::run(settings, preview);
    ASSERT_TRUE(preview.outcomes["tree/a.txt"].stamp.known());

    settings.dryRun = false;
    settings.paths.clear();
    for (const std::string path : {"tree/b.md", "tree/a.txt", "tree/sub/c.txt", "tree/link.txt", "tree/sub/deep/d.txt"})
        settings.files.push_back({path, preview.outcomes[path].stamp});
    ASSERT_TRUE(settings.files.back().stamp.known());
    fs::remove("tree/sub/deep/d.txt"); // gone since the dry run
    // The same size, written a second later: only the time tells.
    writeBytes("tree/sub/c.txt", "say hellO\r\n");
    const fs::file_time_type later = fs::last_write_time("tree/sub/c.txt") + std::chrono::seconds(1);
    fs::last_write_time("tree/sub/c.txt", later);
    RecordingListener replace;
    const batch::Summary summary = batch::run(settings, replace);

    EXPECT_EQ(replace.events, (std::vector<std::string>{
                                  "tree/b.md: done 1",
                                  "tree/a.txt: done 1",
                                  "tree/sub/c.txt: failed 0",
                                  "tree/link.txt: skipped symbolic link",
                                  "tree/sub/deep/d.txt: failed 0",
                              }));
    EXPECT_EQ(replace.outcomes["tree/sub/c.txt"].failure, textops::Failure::Stale);
    EXPECT_EQ(replace.outcomes["tree/sub/deep/d.txt"].failure, textops::Failure::Stale);
    EXPECT_EQ(readBytes("tree/sub/c.txt"), "say hellO\r\n");
    EXPECT_EQ(fs::last_write_time("tree/sub/c.txt"), later);
    EXPECT_EQ(readBytes("tree/a.txt"), "bye\r\n");
    EXPECT_EQ(readBytes("tree/.hidden.txt"), "hello\r\n"); // not listed
    EXPECT_EQ(summary.changedFiles(), 2);
    EXPECT_EQ(summary.failedPaths(), (std::vector<std::string>{"tree/sub/c.txt", "tree/sub/deep/d.txt"}));
}

// Many files and many workers: each file's event in path order, and no two
// listener calls at once.
TEST_F(BatchRunTest, ManyWorkersDeliverInPathOrderOneCallAtATime)
{
    std::vector<std::string> expected;
    for (int d = 0; d < 8; ++d) {
        for (int f = 0; f < 20; ++f) {
            const std::string name = "many/d" + std::to_string(d) + "/f" + std::to_string(10 + f) + ".txt";
            fs::create_directories(fs::path(name).parent_path());
            writeBytes(name, std::string(static_cast<std::size_t>(f * 101), 'x') + "\nhello hello\n");
            expected.push_back(name + ": done 2");
        }
    }
    batch::Settings settings = replacing("many");
    settings.jobs = 16;
    RecordingListener listener;
    EXPECT_EQ(batch::run(settings, listener).replacements(), 320);
    EXPECT_EQ(listener.events, expected);
    EXPECT_FALSE(listener.overlapped);
}

// A stop is honoured: no file is started once it is set, a file in the
// middle of its operation is left as it was, and the files told before
// stand; the summary says it was stopped.
TEST_F(BatchRunTest, StopFlagIsHonoured)
{
    struct Case {
        const char* name;
        bool stopBefore;       // set before the run
        int stopAtDone;        // set when this many files are done (0: never)
        int stopAtStart;       // set when the file with this number (from 1) starts (0: never)
        std::vector<std::string> events;
        int changed;
    };
    const std::vector<Case> cases = {
        {"before the run", true, 0, 0, {}, 0},
        {"after the first file", false, 1, 0, {"flat/f0.txt: done 1"}, 1},
        {"as the second file starts", false, 0, 2,
         {"flat/f0.txt: done 1", "flat/f1.txt: failed 0 (cancelled)"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("flat");
        makeFlat(5);
        std::atomic<bool> stop{c.stopBefore};
        batch::Settings settings = replacing("flat");
        settings.jobs = 1; // one file at a time: where the stop falls is certain
        RecordingListener listener;
        int done = 0;
        int started = 0;
        listener.onDone = [&](const std::string&) {
            if (++done == c.stopAtDone)
                stop = true;
        };
        listener.onProgress = [&](const std::string&) {
            if (++started == c.stopAtStart)
                stop = true;
        };

        const batch::Summary summary = batch::run(settings, listener, &stop);

        EXPECT_EQ(listener.events, c.events);
        EXPECT_EQ(listener.finishedCalls, 1);
        EXPECT_TRUE(summary.stopped());
        EXPECT_EQ(summary.changedFiles(), c.changed);
        EXPECT_EQ(summary.failedFiles(), 0);
        for (int k = c.changed; k < 5; ++k)
            EXPECT_EQ(readBytes("flat/f" + std::to_string(k) + ".txt"), "hello\n") << k;
    }
}

// The real file system, counting the calls that wait for the disk.
class BarrierCounter : public textops::FileSystem {
public:
    int fsync(int fd) override { return counted(FileSystem::fsync(fd)); }
    int fdatasync(int fd) override { return counted(FileSystem::fdatasync(fd)); }
    int syncfs(int fd) override { return counted(FileSystem::syncfs(fd)); }
    int renameat(int fromDir, const char* from, int toDir, const char* to) override
    {
        renames.fetch_add(1);
        return FileSystem::renameat(fromDir, from, toDir, to);
    }

    std::atomic<int> barriers{0};
    std::atomic<int> renames{0};

private:
    int counted(int result)
    {
        barriers.fetch_add(1);
        return result;
    }
};

// Many rewritten files are made durable with a few barriers for each group
// of them, not one or more for each file.
TEST_F(BatchRunTest, ManyFilesShareTheirBarriers)
{
    for (const bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "with backups" : "without backups");
        fs::remove_all("flat");
        makeFlat(1000);
        batch::Settings settings = replacing("flat");
        if (backup)
            settings.backupSuffix = "~";
        RecordingListener listener;
        BarrierCounter counter;
        batch::Summary summary;
        {
            textops::ScopedFileSystem scoped(counter);
            summary = batch::run(settings, listener);
        }
        EXPECT_EQ(summary.changedFiles(), 1000);
        EXPECT_EQ(counter.renames.load(), backup ? 2000 : 1000);
        // Two for each group; groups of up to 256 files, or what 200 ms
        // gathered on a slow machine.
        EXPECT_GE(counter.barriers.load(), 2);
        EXPECT_LE(counter.barriers.load(), 100);
        RecordProperty(backup ? "barriers_with_backups" : "barriers", counter.barriers.load());
        EXPECT_EQ(readBytes("flat/f999.txt"), "bye\n");
    }
}

// A listener that throws ends the run: the exception comes out of run(),
// and the listener hears nothing more.
TEST_F(BatchRunTest, AListenerThatThrowsEndsTheRun)
{
    makeFlat(30);
    batch::Settings settings = replacing("flat");
    settings.jobs = 4;
    RecordingListener listener;
    listener.onDone = [](const std::string&) { throw std::runtime_error("listener failed"); };
    EXPECT_THROW(batch::run(settings, listener), std::runtime_error);
    EXPECT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.finishedCalls, 0);
}

} // namespace
