// Rewrites committed in groups (the many-file form): every file's data is
// flushed by one barrier before any of them is renamed, the renames by a
// second one before any file is reported; a file whose data flush fails is
// not renamed and fails alone. On a file system whose shared flush is not
// trusted, each file is flushed on its own.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textops/FileBytes.h"
#include "tests/textops/TempFolder.h"
#include "textops/base/FileError.h"
#include "textops/FileReplace.h"
#include "textops/base/FileSystem.h"
#include "textops/durable/FlushGroup.h"

using textops::FileOptions;
using textops::FlushGroup;
using textops::Outcome;

namespace {

// The real file system, with a record of the flushes and renames, which can
// look like btrfs, and whose flushes fail for a file written with a given
// text, the way a disk that cannot write that file's blocks would tell it.
class GroupFileSystem : public textops::FileSystem {
public:
    bool looksLikeBtrfs = false;
    bool syncfsFails = false;             // every syncfs(2) fails with EIO
    bool syncfsTellsFileErrors = true;    // a failed file fails the syncfs of its file system too
    std::string poison;                   // a file written with this text cannot be flushed
    // Runs once, at the first flush of a group's data: another program at
    // work while the group waits and flushes.
    std::function<void()> atFirstFlush;

    ssize_t write(int fd, const void* buf, size_t count) override
    {
        mark(fd, std::string_view(static_cast<const char*>(buf), count));
        return FileSystem::write(fd, buf, count);
    }
    ssize_t writev(int fd, const struct iovec* iov, int iovcnt) override
    {
        for (int k = 0; k < iovcnt; ++k)
            mark(fd, std::string_view(static_cast<const char*>(iov[k].iov_base), iov[k].iov_len));
        return FileSystem::writev(fd, iov, iovcnt);
    }
    int close(int fd) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            poisoned_.erase(fd);
        }
        return FileSystem::close(fd);
    }
    int fdatasync(int fd) override
    {
        firstFlush();
        return record("flush", isPoisoned(fd) ? -1 : FileSystem::fdatasync(fd));
    }
    int fsync(int fd) override
    {
        firstFlush();
        return record("flush", isPoisoned(fd) ? -1 : FileSystem::fsync(fd));
    }
    int syncfs(int fd) override
    {
        firstFlush();
        const bool fails = syncfsFails || (syncfsTellsFileErrors && anyPoisoned());
        return record("syncfs", fails ? -1 : FileSystem::syncfs(fd));
    }
    int syncFileRange(int fd, off_t offset, off_t nbytes, unsigned int flags) override
    {
        if ((flags & SYNC_FILE_RANGE_WAIT_AFTER) != 0 && isPoisoned(fd)) {
            errno = EIO;
            return -1;
        }
        return FileSystem::syncFileRange(fd, offset, nbytes, flags);
    }
    int fstatfs(int fd, struct statfs* st) override
    {
        const int r = FileSystem::fstatfs(fd, st);
        if (r == 0 && looksLikeBtrfs)
            st->f_type = BTRFS_SUPER_MAGIC;
        return r;
    }
    int renameat(int fromDir, const char* from, int toDir, const char* to) override
    {
        const std::string_view name(to);
        const bool backup = !name.empty() && name.back() == '~';
        return record(backup ? "backup" : "rename", FileSystem::renameat(fromDir, from, toDir, to));
    }

    void note(const std::string& event) { record(event.c_str(), 0); }
    std::vector<std::string> events()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

private:
    void firstFlush()
    {
        if (atFirstFlush)
            std::call_once(flushed_, atFirstFlush);
    }
    void mark(int fd, std::string_view bytes)
    {
        if (!poison.empty() && bytes.find(poison) != std::string_view::npos) {
            std::lock_guard<std::mutex> lock(mutex_);
            poisoned_.insert(fd);
        }
    }
    bool isPoisoned(int fd)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (poisoned_.count(fd) == 0)
            return false;
        errno = EIO;
        return true;
    }
    bool anyPoisoned()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return !poisoned_.empty();
    }
    int record(const char* call, int result)
    {
        const int error = errno;
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(std::string(call) + (result == 0 ? "" : " failed"));
        errno = error;
        return result;
    }

    std::mutex mutex_;
    std::vector<std::string> events_;
    std::set<int> poisoned_;
    std::once_flag flushed_;
};

struct Mode {
    const char* name;
    bool btrfs;
    bool syncfsFails;
    bool syncfsTellsFileErrors;
};

const Mode kModes[] = {
    {"syncfs", false, false, true},
    {"syncfs that misses the file's error", false, false, false}, // told by the file alone
    {"syncfs that fails", false, true, true},                     // each file flushed on its own
    {"btrfs", true, false, true},                                 // each file flushed on its own
};

std::size_t count(const std::vector<std::string>& events, const std::string& what)
{
    return static_cast<std::size_t>(std::count(events.begin(), events.end(), what));
}

std::size_t first(const std::vector<std::string>& events, const std::string& what)
{
    return static_cast<std::size_t>(std::find(events.begin(), events.end(), what) - events.begin());
}

std::size_t last(const std::vector<std::string>& events, const std::string& what)
{
    const auto it = std::find(events.rbegin(), events.rend(), what);
    return it == events.rend() ? events.size() : static_cast<std::size_t>(events.rend() - it - 1);
}

// Eight files in two folders, each replaced through one group.
class FlushGroupTest : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkdir("a", 0755), 0);
        ASSERT_EQ(::mkdir("b", 0755), 0);
        for (int k = 0; k < 8; ++k)
            files_.push_back((k % 2 ? "a/" : "b/") + std::to_string(k) + ".txt");
        writeFiles();
    }

    void writeFiles()
    {
        for (std::size_t k = 0; k < files_.size(); ++k)
            writeBytes(files_[k], "needle " + std::to_string(k) + "\r\nrest\r\n");
    }

    static void configure(GroupFileSystem& fs)
    {
        fs.looksLikeBtrfs = GetParam().btrfs;
        fs.syncfsFails = GetParam().syncfsFails;
        fs.syncfsTellsFileErrors = GetParam().syncfsTellsFileErrors;
    }

    // Hands every file to `group`, then waits for each: what each came to.
    std::vector<Outcome> replaceAll(FlushGroup& group, GroupFileSystem& fs, const std::string& backup = "")
    {
        FileOptions options;
        options.flushGroup = &group;
        options.workFileBesideFile = true;
        options.backupSuffix = backup;
        std::vector<Outcome> outcomes;
        for (const std::string& path : files_)
            outcomes.push_back(textops::replaceInFile(path, "needle", "pin", true, options));
        for (Outcome& o : outcomes) {
            if (!o.done())
                continue;
            try {
                group.waitFor(o.flushTicket);
                fs.note("reported");
            } catch (const textops::FileError& e) {
                o = Outcome::failedWith(e.failure(), e.what(), e.error());
            }
        }
        return outcomes;
    }

    TempFolder folder_;
    std::vector<std::string> files_;
};

TEST_P(FlushGroupTest, DataFlushedBeforeAnyRenameAndRenamesBeforeAnyReport)
{
    for (const std::string backup : {"", "~"}) {
        SCOPED_TRACE(backup.empty() ? "without backups" : "with backups");
        writeFiles();
        GroupFileSystem fs;
        configure(fs);
        textops::ScopedFileSystem scoped(fs);
        FlushGroup group(4);
        const std::vector<Outcome> outcomes = replaceAll(group, fs, backup);
        for (std::size_t k = 0; k < files_.size(); ++k) {
            SCOPED_TRACE(files_[k]);
            EXPECT_TRUE(outcomes[k].done());
            EXPECT_EQ(readBytes(files_[k]), "pin " + std::to_string(k) + "\r\nrest\r\n");
            if (!backup.empty())
                EXPECT_EQ(readBytes(files_[k] + backup), "needle " + std::to_string(k) + "\r\nrest\r\n");
        }
        // Nobody else was on the way: one group, closed by the first wait.
        EXPECT_EQ(group.counts().groups, 1u);

        const auto events = fs.events();
        EXPECT_EQ(count(events, "rename"), files_.size());
        EXPECT_EQ(count(events, "backup"), backup.empty() ? 0 : files_.size());
        const std::size_t firstRename = first(events, "rename");
        const std::size_t lastRename = last(events, "rename");
        const std::size_t firstReport = first(events, "reported");
        ASSERT_LT(lastRename, firstReport);
        // Every flush of data (and of the backups' names, which come before)
        // before the first rename; a barrier between the last rename and the
        // first report.
        std::size_t dataBarriers = 0, nameBarriers = 0;
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i] == "backup")
                EXPECT_LT(i, firstRename);
            if (events[i] != "syncfs" && events[i] != "flush")
                continue;
            if (!backup.empty())
                EXPECT_GT(i, last(events, "backup"));
            if (i < firstRename)
                ++dataBarriers;
            else if (i > lastRename && i < firstReport)
                ++nameBarriers;
            else
                ADD_FAILURE() << "a flush among the renames or the reports: " << i;
        }
        if (!GetParam().btrfs && !GetParam().syncfsFails) {
            // Two barriers for the whole group, not one a file.
            EXPECT_EQ(dataBarriers, 1u);
            EXPECT_EQ(nameBarriers, 1u);
        } else {
            // Each work file, and each folder with a backup's name; then each folder.
            EXPECT_EQ(dataBarriers, files_.size() + (backup.empty() ? 0 : 2));
            EXPECT_EQ(nameBarriers, 2u);
        }
    }
}

TEST_P(FlushGroupTest, AFileWhoseDataCannotBeFlushedIsNotRenamedAndFailsAlone)
{
    GroupFileSystem fs;
    configure(fs);
    fs.poison = "pin 5";
    textops::ScopedFileSystem scoped(fs);
    FlushGroup group(4);
    const std::vector<Outcome> outcomes = replaceAll(group, fs);
    for (std::size_t k = 0; k < files_.size(); ++k) {
        SCOPED_TRACE(files_[k]);
        if (k == 5) {
            ASSERT_TRUE(outcomes[k].failed());
            EXPECT_EQ(outcomes[k].failure, textops::Failure::WorkFile);
            EXPECT_EQ(outcomes[k].error, EIO);
            EXPECT_EQ(readBytes(files_[k]), "needle 5\r\nrest\r\n");
        } else {
            EXPECT_TRUE(outcomes[k].done());
            EXPECT_EQ(readBytes(files_[k]), "pin " + std::to_string(k) + "\r\nrest\r\n");
        }
    }
    // The failed file's work file is gone with it.
    EXPECT_EQ(entriesOf("a"), (std::set<std::string>{"1.txt", "3.txt", "5.txt", "7.txt"}));
    EXPECT_EQ(entriesOf("b"), (std::set<std::string>{"0.txt", "2.txt", "4.txt", "6.txt"}));
    EXPECT_EQ(count(fs.events(), "rename"), files_.size() - 1);
}

// A file that fails at its group's commit (its data cannot be flushed;
// another program writes it in place while the group waits) keeps the backup
// it had, never a name of the file that stays in place; the others get theirs.
TEST_P(FlushGroupTest, AFileThatFailsKeepsItsOlderBackup)
{
    for (const std::string& path : files_)
        writeBytes(path + "~", "older " + path + "\r\n");
    GroupFileSystem fs;
    configure(fs);
    fs.poison = "pin 5";
    fs.atFirstFlush = [&] {
        const int fd = ::open(files_[2].c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "theirs\r\n", 8), 8);
        ::close(fd);
    };
    textops::ScopedFileSystem scoped(fs);
    FlushGroup group(4);
    const std::vector<Outcome> outcomes = replaceAll(group, fs, "~");
    for (std::size_t k = 0; k < files_.size(); ++k) {
        SCOPED_TRACE(files_[k]);
        if (k == 5 || k == 2) {
            ASSERT_TRUE(outcomes[k].failed());
            EXPECT_EQ(outcomes[k].failure, k == 5 ? textops::Failure::WorkFile : textops::Failure::Changed);
            EXPECT_EQ(readBytes(files_[k] + "~"), "older " + files_[k] + "\r\n");
            EXPECT_NE(statOf(files_[k] + "~").st_ino, statOf(files_[k]).st_ino);
        } else {
            EXPECT_TRUE(outcomes[k].done());
            EXPECT_EQ(readBytes(files_[k] + "~"), "needle " + std::to_string(k) + "\r\nrest\r\n");
        }
    }
    // Nothing else left behind: no work file, no backup under a hidden name.
    EXPECT_EQ(entriesOf("a"), (std::set<std::string>{"1.txt", "1.txt~", "3.txt", "3.txt~", "5.txt", "5.txt~", "7.txt", "7.txt~"}));
    EXPECT_EQ(entriesOf("b"), (std::set<std::string>{"0.txt", "0.txt~", "2.txt", "2.txt~", "4.txt", "4.txt~", "6.txt", "6.txt~"}));
}

INSTANTIATE_TEST_SUITE_P(Modes, FlushGroupTest, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// How many files a group holds: bounded by the descriptors the process may
// open, leaving room for the workers' own; never none.
TEST(FlushGroupSize, BoundedByTheDescriptorLimit)
{
    EXPECT_EQ(FlushGroup::groupSize(256, 16, 20000), 256u);
    EXPECT_EQ(FlushGroup::groupSize(256, 16, 1024), (1024u - 64 - 8 * 16) / 8);
    EXPECT_EQ(FlushGroup::groupSize(256, 16, 100), 1u);
    EXPECT_EQ(FlushGroup::groupSize(256, 1, 6), 1u);
}

} // namespace
