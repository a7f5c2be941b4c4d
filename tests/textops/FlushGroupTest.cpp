// Rewrites that share a FlushGroup (the many-file form): a file's new content
// is flushed before it takes the file's name, and once waitFor() returns for a
// file's ticket, a flush of its file system that started after its rename has
// ended without an error.
#include <fcntl.h>
#include <sys/stat.h>

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textops/FileBytes.h"
#include "tests/textops/TempFolder.h"
#include "textops/FileReplace.h"
#include "textops/durable/FileSystem.h"
#include "textops/durable/FlushGroup.h"

using textops::FileOptions;
using textops::FlushGroup;
using textops::Outcome;

namespace {

// The real file system, with a record of the renames and flushes and of what
// each returned.
class RecordingFileSystem : public textops::FileSystem {
public:
    struct Event {
        std::string call;
        int result;
    };

    int renameat(int fromDir, const char* from, int toDir, const char* to) override
    {
        return record("rename", FileSystem::renameat(fromDir, from, toDir, to));
    }
    int fdatasync(int fd) override { return record("fdatasync", FileSystem::fdatasync(fd)); }
    int fsync(int fd) override { return record("fsync", FileSystem::fsync(fd)); }
    int syncfs(int fd) override { return record("syncfs", FileSystem::syncfs(fd)); }

    std::vector<Event> events()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

private:
    int record(const char* call, int result)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({call, result});
        return result;
    }

    std::mutex mutex_;
    std::vector<Event> events_;
};

// Where the nth rename is in `events`.
std::size_t nthRename(const std::vector<RecordingFileSystem::Event>& events, int nth)
{
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].call == "rename" && nth-- == 0)
            return i;
    return events.size();
}

bool flushedWithoutErrorAfter(const std::vector<RecordingFileSystem::Event>& events, std::size_t from)
{
    for (std::size_t i = from + 1; i < events.size(); ++i)
        if (events[i].call == "syncfs" && events[i].result == 0)
            return true;
    return false;
}

TEST(FlushGroup, EachRenameIsFlushedBeforeItsFileIsReported)
{
    TempFolder folder;
    ASSERT_EQ(::mkdir(folder.file("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.file("b").c_str(), 0755), 0);
    const std::string files[] = {folder.file("a/one.txt"), folder.file("b/two.txt")};
    for (const std::string& path : files)
        writeBytes(path, "needle\r\nrest\r\n");

    RecordingFileSystem fs;
    textops::ScopedFileSystem scoped(fs);
    FlushGroup group;
    FileOptions options;
    options.flushGroup = &group;
    options.workFileBesideFile = true;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i]);
        const Outcome outcome = textops::replaceInFile(files[i], "needle", "pin", true, options);
        ASSERT_FALSE(outcome.failed());
        EXPECT_EQ(readBytes(files[i]), "pin\r\nrest\r\n");
        group.waitFor(outcome.flushTicket);

        const auto events = fs.events();
        const std::size_t rename = nthRename(events, i);
        ASSERT_LT(rename, events.size());
        // The new content on the disk before the rename: a flush of the work file that succeeded.
        ASSERT_GE(rename, 1u);
        EXPECT_EQ(events[rename - 1].call, "fdatasync");
        EXPECT_EQ(events[rename - 1].result, 0);
        // The rename on the disk before the file is reported.
        EXPECT_TRUE(flushedWithoutErrorAfter(events, rename));
    }
}

} // namespace
