// A replace with a backup (FileOptions::backupSuffix): the old content stays
// beside the file under its name plus the suffix, with its permissions and
// time, by a hard link or, where there is none, a copy; killed at any moment,
// the file is old, or new with an old backup.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/textops/BuildSpeed.h"
#include "tests/textops/FaultyFileSystem.h"
#include "tests/textops/FileBytes.h"
#include "tests/textops/TempFolder.h"
#include "textops/FileReplace.h"

using textops::FileOptions;
using textops::Outcome;

namespace {

FileOptions withBackup(const std::string& suffix = "~")
{
    FileOptions options;
    options.backupSuffix = suffix;
    return options;
}

// The file's old bytes, mode and modification time.
void prepareOld(const std::string& path, const std::string& bytes)
{
    writeBytes(path, bytes);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void expectOldBackup(const std::string& backup, const std::string& bytes)
{
    EXPECT_EQ(readBytes(backup), bytes);
    const struct stat st = statOf(backup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
}

TEST(Backup, KeepsTheOldContentBesideTheFile)
{
    struct Case {
        const char* name;
        bool noHardLinks;
        bool backupIsTheFile; // the backup's name is a hard link of the file already
    };
    const Case cases[] = {
        {"hard link", false, false},
        {"copy where there are no hard links", true, false},
        {"hard link, the backup's name a link of the file", false, true},
        {"copy, the backup's name a link of the file", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        prepareOld("f.txt", "old line\r\n");
        if (c.backupIsTheFile)
            ASSERT_EQ(::link("f.txt", "f.txt.bak"), 0);
        else
            writeBytes("f.txt.bak", "an older backup\r\n");
        FaultyFileSystem noLinks(FaultyFileSystem::Call::Link, 1, EPERM, 2);
        if (c.noHardLinks)
            textops::FileSystem::install(&noLinks);
        const Outcome o = textops::replaceInFile("f.txt", "old", "new", true, withBackup(".bak"));
        textops::FileSystem::install(nullptr);
        EXPECT_TRUE(o.done()) << static_cast<int>(o.failure);
        EXPECT_EQ(noLinks.fired(), c.noHardLinks && !c.backupIsTheFile);
        EXPECT_EQ(readBytes("f.txt"), "new line\r\n");
        expectOldBackup("f.txt.bak", "old line\r\n");
        EXPECT_EQ(statOf("f.txt.bak").st_nlink, 1u);
        EXPECT_EQ(entriesOf("."), (std::set<std::string>{"f.txt", "f.txt.bak"}));
    }
}

TEST(Backup, NoneWithoutARewrite)
{
    TempFolder folder;
    writeBytes("f.txt", "abc\r\n");
    FileOptions options = withBackup();
    EXPECT_EQ(textops::replaceInFile("f.txt", "zzz", "y", true, options).status, Outcome::Status::NotDone);
    writeBytes("f.txt", "aab\r\n");
    EXPECT_EQ(textops::replaceInFile("f.txt", "ab", "bbaa", true, options).failure, textops::Failure::NeverEnds);
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"f.txt"});
}

// A backup that cannot be made stops the rewrite: the file keeps its old
// content and nothing of the attempt stays.
TEST(Backup, FailureLeavesTheFileAsItWas)
{
    TempFolder folder;
    writeBytes("f.txt", "old\r\n");
    ASSERT_EQ(::mkdir("f.txt~", 0755), 0); // a folder where the backup would go
    const Outcome o = textops::replaceInFile("f.txt", "old", "new", true, withBackup());
    EXPECT_EQ(o.failure, textops::Failure::Backup);
    EXPECT_EQ(readBytes("f.txt"), "old\r\n");
    EXPECT_EQ(entriesOf("."), (std::set<std::string>{"f.txt", "f.txt~"}));
    EXPECT_TRUE(entriesOf("f.txt~").empty());
}

// The file system, with names swapped in one step or not at all, and the
// rename of the new content onto the file failing when asked.
class BackupSeam : public textops::FileSystem {
public:
    bool exchange = true;
    bool fileRenameFails = false;
    int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) override
    {
        if (!exchange) {
            errno = EINVAL;
            return -1;
        }
        return FileSystem::renameat2(fromDir, from, toDir, to, flags);
    }
    int renameat(int fromDir, const char* from, int toDir, const char* to) override
    {
        if (fileRenameFails && std::string(to) == "f.txt") {
            errno = EIO;
            return -1;
        }
        return FileSystem::renameat(fromDir, from, toDir, to);
    }
};

// The backup before stays under a hidden name until the file is replaced:
// then it goes; when the rewrite fails after the new backup took its name, it
// takes the name back. Where names cannot be swapped in one step too.
TEST(Backup, OlderBackupComesBackWhenTheFileIsNotReplaced)
{
    for (const bool exchange : {true, false}) {
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(std::string(exchange ? "swapped" : "renamed twice") + (fails ? ", rewrite fails" : ""));
            TempFolder folder;
            prepareOld("f.txt", "old line\r\n");
            writeBytes("f.txt~", "an older backup\r\n");
            BackupSeam seam;
            seam.exchange = exchange;
            seam.fileRenameFails = fails;
            textops::ScopedFileSystem scoped(seam);
            const Outcome o = textops::replaceInFile("f.txt", "old", "new", true, withBackup());
            EXPECT_EQ(o.failed(), fails);
            EXPECT_EQ(readBytes("f.txt"), fails ? "old line\r\n" : "new line\r\n");
            EXPECT_EQ(readBytes("f.txt~"), fails ? "an older backup\r\n" : "old line\r\n");
            EXPECT_NE(statOf("f.txt~").st_ino, statOf("f.txt").st_ino);
            EXPECT_EQ(entriesOf("."), (std::set<std::string>{"f.txt", "f.txt~"}));
        }
    }
}

// A link is followed: the file edited is its target, and the backup goes
// beside that file.
TEST(Backup, BesideTheTargetOfALink)
{
    TempFolder folder;
    ASSERT_EQ(::mkdir("real", 0755), 0);
    writeBytes("real/f.txt", "old\r\n");
    ASSERT_EQ(::symlink("real/f.txt", "link.txt"), 0);
    EXPECT_TRUE(textops::replaceInFile("link.txt", "old", "new", true, withBackup()).done());
    EXPECT_EQ(readBytes("real/f.txt~"), "old\r\n");
    EXPECT_EQ(readBytes("link.txt"), "new\r\n");
    EXPECT_TRUE(S_ISLNK(lstatOf("link.txt").st_mode));
    EXPECT_EQ(entriesOf("."), (std::set<std::string>{"link.txt", "real"}));
}

// Killed at any moment: the file holds its old bytes (and the backup, if any,
// an older backup or the old bytes), or its new bytes and the backup the old.
TEST(Backup, KilledAtAnyMomentFileOldOrNewWithOldBackup)
{
    using Clock = std::chrono::steady_clock;
    TempFolder folder;
    std::string oldBytes, newBytes;
    const std::size_t size = (kSlowBuild ? 2u : 8u) * 1000 * 1000;
    while (oldBytes.size() < size) {
        oldBytes += "a line with old text \xD6\xD0\xCE\xC4, 0123456789\r\n";
        newBytes += "a line with NEW! text \xD6\xD0\xCE\xC4, 0123456789\r\n";
    }
    const std::string older = "an older backup\r\n";
    auto start = [] {
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(textops::replaceInFile("big.txt", "old", "NEW!", true, withBackup()).done() ? 0 : 1);
        return pid;
    };
    auto prepare = [&] {
        // A kill between the backup's link and the rename leaves both names on
        // one file: new files, so that writing one does not write the other.
        ::unlink("big.txt");
        ::unlink("big.txt~");
        writeBytes("big.txt", oldBytes);
        writeBytes("big.txt~", older);
    };
    // How long an undisturbed run takes here.
    prepare();
    const auto t0 = Clock::now();
    const pid_t first = start();
    ASSERT_GT(first, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(readBytes("big.txt~") == oldBytes);

    std::mt19937 rng(std::random_device{}());
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 16; ++round) {
        prepare();
        // Every other round near the end, where the backup and the new file take their names.
        const long long from = round % 2 ? span * 3 / 4 : 0;
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long long>(from, span + span / 4)(rng));
        const pid_t pid = start();
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);

        const std::string now = readBytes("big.txt");
        const std::string backup = readBytes("big.txt~");
        SCOPED_TRACE("round " + std::to_string(round) + ", killed after " + std::to_string(delay.count()) + " us");
        if (now == oldBytes) {
            ++sawOld;
            EXPECT_TRUE(backup == older || backup == oldBytes) << backup.size();
        } else {
            ++sawNew;
            ASSERT_TRUE(now == newBytes) << now.size();
            EXPECT_TRUE(backup == oldBytes) << backup.size();
        }
        // A hard kill may leave the work file or the backup's temporary name behind, nothing else.
        for (const std::string& name : entriesOf(".")) {
            if (name == "big.txt" || name == "big.txt~")
                continue;
            EXPECT_TRUE(name.rfind("tempKiv", 0) == 0 || name.rfind(".tempKiv-", 0) == 0) << name;
            ASSERT_EQ(::unlink(name.c_str()), 0) << name;
        }
    }
    RecordProperty("killed_with_old_file", sawOld);
    RecordProperty("killed_with_new_file", sawNew);
}

} // namespace
