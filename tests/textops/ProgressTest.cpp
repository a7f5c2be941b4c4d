// A long operation tells how far it got and can be stopped in every phase: a
// stopped operation leaves the file as it was (its bytes, inode and times) and
// no work file or copy of it behind.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textops/FileBytes.h"
#include "tests/textops/TempFolder.h"
#include "textops/FileAppend.h"
#include "textops/FileReplace.h"
#include "textops/base/Progress.h"
#include "textops/base/FileSystem.h"
#include "textops/durable/SafeRewrite.h"

namespace {

using textops::Failure;

// Records the reports and asks to stop after `stopAfter` of them (never when 0).
class StopAfter : public textops::Progress {
public:
    explicit StopAfter(int stopAfter) : stopAfter_(stopAfter) {}
    void advanced(std::uint64_t done, std::uint64_t total) override
    {
        EXPECT_GT(done, last_);
        EXPECT_LE(done, total);
        last_ = done;
        total_ = total;
        ++reports_;
    }
    bool cancelRequested() override { return stopAfter_ > 0 && reports_ >= stopAfter_; }

    std::uint64_t last_ = 0, total_ = 0;
    int reports_ = 0;

private:
    int stopAfter_;
};

// Three blocks or more of lines, with the search text on the last line only.
std::string bigFile()
{
    return fillerLines(std::size_t{3} << 20) + "find me\r\n";
}

TEST(Progress, ReplaceReportsUpToTheWholeFile)
{
    TempFolder folder;
    writeBytes("t.txt", bigFile());
    StopAfter progress(0);
    textops::FileOptions options;
    options.progress = &progress;
    const auto outcome = textops::replaceInFile("t.txt", "find", "found", true, options);
    EXPECT_TRUE(outcome.done());
    EXPECT_GE(progress.reports_, 3);
    EXPECT_EQ(progress.last_, progress.total_);
}

TEST(Progress, StoppedOperationsLeaveTheFileAndNoWorkFile)
{
    TempFolder folder;
    const std::string before = bigFile();
    for (bool matchCase : {true, false}) {
        SCOPED_TRACE(matchCase);
        writeBytes("t.txt", before);
        StopAfter replaceProgress(1);
        textops::FileOptions options;
        options.progress = &replaceProgress;
        const auto replaced = textops::replaceInFile("t.txt", "find", "found", matchCase, options);
        EXPECT_EQ(replaced.failure, Failure::Cancelled);
        EXPECT_EQ(replaced.count, 0);

        StopAfter appendProgress(1);
        options.progress = &appendProgress;
        const auto appended = textops::appendLine("t.txt", "new line", true, matchCase, options);
        EXPECT_EQ(appended.failure, Failure::Cancelled);

        EXPECT_EQ(readBytes("t.txt"), before);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
    }
}

using Phase = textops::Progress::Phase;

// Records the phases and the copy, and asks to stop once `stop` is set: by a
// phase as it starts (stopAt), by the copy's first block, or by a test's
// file-system seam at a moment of its own.
class PhaseStop : public textops::Progress {
public:
    void advanced(std::uint64_t, std::uint64_t) override
    {
        if (stopWhileReading)
            stop = true;
    }
    bool cancelRequested() override { return stop.load(); }
    void phaseStarted(Phase phase) override
    {
        phases.push_back(phase);
        if (phase == Phase::Flushing)
            flushing = true;
        if (stopAt && *stopAt == phase)
            stop = true;
    }
    void copied(std::uint64_t done, std::uint64_t total) override
    {
        EXPECT_LE(done, total);
        copiedDone = done;
        copiedTotal = total;
        if (stopWhileCopying)
            stop = true;
    }

    std::optional<Phase> stopAt;
    bool stopWhileReading = false;
    bool stopWhileCopying = false;
    std::atomic<bool> stop{false};
    std::atomic<bool> flushing{false};
    std::vector<Phase> phases;
    std::uint64_t copiedDone = 0, copiedTotal = 0;
};

// The real file system, with a hook on the writes and the flushes of files
// open for writing.
class HookedFileSystem : public textops::FileSystem {
public:
    std::function<void()> onWrite;
    std::function<void()> onFlushInBackground;
    std::atomic<int> fsyncs{0};

    ssize_t write(int fd, const void* buf, size_t count) override
    {
        if (onWrite)
            onWrite();
        return textops::FileSystem::write(fd, buf, count);
    }
    ssize_t writev(int fd, const struct iovec* iov, int iovcnt) override
    {
        if (onWrite)
            onWrite();
        return textops::FileSystem::writev(fd, iov, iovcnt);
    }
    int fdatasync(int fd) override
    {
        if (onFlushInBackground)
            onFlushInBackground();
        return textops::FileSystem::fdatasync(fd);
    }
    int fsync(int fd) override
    {
        ++fsyncs;
        return textops::FileSystem::fsync(fd);
    }
};

// What a stopped operation must leave of a file: its bytes, and the same
// inode with the same times.
struct FileState {
    std::string bytes;
    struct stat st {};
};

FileState stateOf(const std::string& path)
{
    return {readBytes(path), statOf(path)};
}

void expectAsItWas(const std::string& path, const FileState& before)
{
    const FileState after = stateOf(path);
    EXPECT_TRUE(after.bytes == before.bytes);
    EXPECT_EQ(after.st.st_ino, before.st.st_ino);
    EXPECT_EQ(after.st.st_mtim.tv_sec, before.st.st_mtim.tv_sec);
    EXPECT_EQ(after.st.st_mtim.tv_nsec, before.st.st_mtim.tv_nsec);
    EXPECT_EQ(after.st.st_ctim.tv_sec, before.st.st_ctim.tv_sec);
    EXPECT_EQ(after.st.st_ctim.tv_nsec, before.st.st_ctim.tv_nsec);
}

// A private folder on another file system than the temporary folder, for the
// work file, or none (the test then skips).
bool otherFileSystem(const TempFolder& target, const TempFolder& work)
{
    return statOf(target.path()).st_dev != statOf(work.path()).st_dev;
}

TEST(Progress, PhasesOfARewriteAreToldInOrder)
{
    TempFolder folder;
    writeBytes("t.txt", bigFile());
    PhaseStop progress;
    textops::FileOptions options;
    options.progress = &progress;
    ASSERT_TRUE(textops::replaceInFile("t.txt", "find", "found", true, options).done());
    EXPECT_EQ(progress.phases, (std::vector<Phase>{Phase::Flushing, Phase::Replacing}));
}

// Stopped in each phase of a rewrite in one file system: while it reads,
// while it writes, while the flushes in the background go on, and just before
// the rename, with a backup asked for or not.
TEST(Progress, StoppedInEveryPhaseLeavesTheFileAsItWas)
{
    const std::uint64_t previousFlushEvery = textops::SafeRewrite::setFlushEvery(std::uint64_t{1} << 20);
    struct Case {
        const char* name;
        std::optional<Phase> stopAt;
        bool stopWhileWriting = false;
        bool stopWhileFlushing = false;
        std::string backupSuffix{};
        bool stopWhileReading = false;
    };
    const Case cases[] = {
        {"while the file is read", std::nullopt, false, false, "", true},
        {"while the new content is written", std::nullopt, true},
        {"while the flushes in the background go on", std::nullopt, false, true},
        {"as the flushing starts", Phase::Flushing},
        {"just before the rename", Phase::Replacing},
        {"just before the backup and the rename", Phase::Replacing, false, false, "~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeBytes("t.txt", bigFile());
        const FileState before = stateOf("t.txt");
        PhaseStop progress;
        progress.stopAt = c.stopAt;
        progress.stopWhileReading = c.stopWhileReading;
        HookedFileSystem fs;
        if (c.stopWhileWriting)
            fs.onWrite = [&] { progress.stop = true; };
        if (c.stopWhileFlushing) {
            // A slow flush, still going on when the rewrite waits for it: the
            // stop comes meanwhile.
            fs.onFlushInBackground = [&] {
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!progress.flushing.load() && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                progress.stop = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            };
        }
        textops::FileOptions options;
        options.progress = &progress;
        options.backupSuffix = c.backupSuffix;
        textops::Outcome outcome;
        {
            textops::ScopedFileSystem installed(fs);
            outcome = textops::replaceInFile("t.txt", "find", "found", true, options);
        }
        EXPECT_EQ(outcome.failure, Failure::Cancelled);
        expectAsItWas("t.txt", before);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
        if (c.stopWhileFlushing) {
            EXPECT_EQ(fs.fsyncs.load(), 0); // the final flush was never begun
        }
    }
    textops::SafeRewrite::setFlushEvery(previousFlushEvery);
}

// The work file on another file system (a private current folder on tmpfs):
// the copy beside the file is a phase of its own, told with its bytes, and a
// stop during it or after it leaves neither the copy nor the work file.
TEST(Progress, CopyAcrossFileSystemsIsAPhaseThatCanBeStopped)
{
    struct stat shm {};
    if (::stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode))
        GTEST_SKIP() << "no /dev/shm";
    struct Case {
        const char* name;
        bool stopWhileCopying;
        std::optional<Phase> stopAt;
        std::string backupSuffix;
    };
    const Case cases[] = {
        {"runs to its end", false, std::nullopt, ""},
        {"stopped during the copy", true, std::nullopt, ""},
        {"stopped during the copy, with a backup asked for", true, std::nullopt, "~"},
        {"stopped as the copy starts", false, Phase::Copying, ""},
        {"stopped after the copy, just before the rename", false, Phase::Replacing, "~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder target(false);
        TempFolder work(true, "/dev/shm");
        if (!otherFileSystem(target, work))
            GTEST_SKIP() << "/dev/shm is on the same file system as the temporary folder";
        const std::string path = target.file("t.txt");
        writeBytes(path, bigFile());
        const FileState before = stateOf(path);
        PhaseStop progress;
        progress.stopWhileCopying = c.stopWhileCopying;
        progress.stopAt = c.stopAt;
        textops::FileOptions options;
        options.progress = &progress;
        options.backupSuffix = c.backupSuffix;
        const textops::Outcome outcome = textops::replaceInFile(path, "find", "found", true, options);
        EXPECT_TRUE(entriesOf(".").empty()); // no work file
        if (!c.stopWhileCopying && !c.stopAt) {
            EXPECT_TRUE(outcome.done());
            EXPECT_EQ(progress.phases, (std::vector<Phase>{Phase::Flushing, Phase::Copying, Phase::Replacing}));
            EXPECT_EQ(progress.copiedDone, progress.copiedTotal);
            EXPECT_EQ(progress.copiedTotal, before.bytes.size() + 1); // "found" for "find"
            EXPECT_EQ(entriesOf(target.path()), std::set<std::string>{"t.txt"});
            continue;
        }
        EXPECT_EQ(outcome.failure, Failure::Cancelled);
        expectAsItWas(path, before);
        EXPECT_EQ(entriesOf(target.path()), std::set<std::string>{"t.txt"}); // no hidden copy, no backup
        if (c.stopWhileCopying) {
            EXPECT_GT(progress.copiedDone, 0u);
            EXPECT_LT(progress.copiedDone, progress.copiedTotal); // stopped before its end
        }
    }
}

} // namespace
