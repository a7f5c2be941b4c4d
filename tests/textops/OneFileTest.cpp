// One file from start to end: the file that was read is the file that is
// written, whatever another program does to its name meanwhile, and two Tarns
// take turns on one file. The other program acts at a chosen moment through
// the file system seam (RaceFileSystem), where a real race would be luck.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textops/FileBytes.h"
#include "tests/textops/RaceFileSystem.h"
#include "tests/textops/TempFolder.h"
#include "textops/FileAppend.h"
#include "textops/FileReplace.h"
#include "textops/Messages.h"
#include "textops/durable/TargetFile.h"

namespace messages = textops::messages;
using textops::Failure;
using textops::Outcome;
using Call = RaceFileSystem::Call;

namespace {

const std::string kBytes = "one old line\r\ntwo old lines\r\n";

textops::FileOptions optionsWith(textops::Progress* progress)
{
    textops::FileOptions options;
    options.progress = progress;
    return options;
}

Outcome replace(const std::string& path, const std::string& find, const std::string& with,
                textops::Progress* progress = nullptr)
{
    return textops::replaceInFile(path, find, with, true, optionsWith(progress));
}

Outcome append(const std::string& path, const std::string& content, bool onlyIfAbsent,
               textops::Progress* progress = nullptr)
{
    return textops::appendLine(path, content, onlyIfAbsent, true, optionsWith(progress));
}

// Runs `operation` with `change` made by "another program" just before the
// nth call of kind `when`.
Outcome raced(Call when, int nth, const std::function<void()>& change, const std::function<Outcome()>& operation)
{
    RaceFileSystem fs(when, nth, change);
    Outcome outcome;
    {
        textops::ScopedFileSystem scoped(fs);
        outcome = operation();
    }
    EXPECT_TRUE(fs.fired());
    return outcome;
}

void expectChanged(const Outcome& o)
{
    EXPECT_TRUE(o.failed());
    EXPECT_EQ(o.failure, Failure::Changed);
    EXPECT_EQ(messages::failureText(o.failure, o), messages::kChanged);
}

// Another program changes the file while a replace reads it or just before
// the new content is put in its place: nothing is replaced, the file stays as
// that program left it, and no work file is left.
TEST(OneFile, FileChangedMidwayIsLeftAsTheOtherProgramLeftIt)
{
    struct Case {
        const char* name;
        Call when;
        std::function<void()> change;
        std::function<void()> expectAfter;
    };
    const Case cases[] = {
        {"a line appended while it is read", Call::Read,
         [] { ASSERT_EQ(::system("printf 'theirs\\r\\n' >> dir/t.txt"), 0); },
         [] { EXPECT_EQ(readBytes("dir/t.txt"), kBytes + "theirs\r\n"); }},
        {"rewritten in place, same size, before the rename", Call::Fsync,
         [] {
             const int fd = ::open("dir/t.txt", O_WRONLY | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, "ONE", 3, 0), 3);
             ::close(fd);
         },
         [] { EXPECT_EQ(readBytes("dir/t.txt"), "ONE" + kBytes.substr(3)); }},
        {"moved away and another file put in its place", Call::Fsync,
         [] {
             ASSERT_EQ(::rename("dir/t.txt", "dir/moved.txt"), 0);
             writeBytes("dir/t.txt", "theirs\r\n");
         },
         [] {
             EXPECT_EQ(readBytes("dir/t.txt"), "theirs\r\n");
             EXPECT_EQ(readBytes("dir/moved.txt"), kBytes);
         }},
        {"moved away and a link to another user's file put in its place", Call::Fsync,
         [] {
             ASSERT_EQ(::rename("dir/t.txt", "dir/moved.txt"), 0);
             ASSERT_EQ(::symlink("../secret.txt", "dir/t.txt"), 0);
         },
         [] {
             EXPECT_TRUE(S_ISLNK(lstatOf("dir/t.txt").st_mode));
             EXPECT_EQ(readBytes("dir/moved.txt"), kBytes);
         }},
        {"removed", Call::Fsync, [] { ASSERT_EQ(::unlink("dir/t.txt"), 0); },
         [] { EXPECT_EQ(entriesOf("dir").count("t.txt"), 0u); }},
        {"its permissions changed", Call::Fsync, [] { ASSERT_EQ(::chmod("dir/t.txt", 0600), 0); },
         [] {
             EXPECT_EQ(readBytes("dir/t.txt"), kBytes);
             EXPECT_EQ(statOf("dir/t.txt").st_mode & 07777, 0600u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ASSERT_EQ(::mkdir("dir", 0777), 0);
        writeBytes("dir/t.txt", kBytes);
        writeBytes("secret.txt", "secret\r\n");
        ASSERT_EQ(::chmod("secret.txt", 0600), 0);
        const struct stat secret = statOf("secret.txt");

        expectChanged(raced(c.when, 1, c.change, [] { return replace("dir/t.txt", "old", "new"); }));
        c.expectAfter();
        // The file behind the link is never reached.
        const struct stat after = statOf("secret.txt");
        EXPECT_EQ(readBytes("secret.txt"), "secret\r\n");
        EXPECT_EQ(after.st_ino, secret.st_ino);
        EXPECT_EQ(after.st_uid, secret.st_uid);
        EXPECT_EQ(after.st_mode, secret.st_mode);
        EXPECT_EQ(entriesOf("."), (std::set<std::string>{"dir", "secret.txt"}));
        for (const std::string& name : entriesOf("dir"))
            EXPECT_EQ(name.find("tempKiv"), std::string::npos) << name;
    }
}

// The work file is renamed onto the file by its name. Another program that
// puts a file of its own under that name while the work file is written, or
// just before the rename, gets nothing: the operation fails, the file keeps
// its bytes, and the other program's file stays where it put it.
TEST(OneFile, WorkFileSwappedMidwayGivesNothingAway)
{
    struct Case {
        const char* name;
        Call when;
        std::string backup;
        std::set<std::string> entries;
    };
    const Case cases[] = {
        {"while the work file is written", Call::Write, "", {"t.txt"}},
        {"when it is flushed", Call::Fsync, "", {"t.txt"}},
        // The backup's rename is the last step before the new content's: the
        // rewrite fails after it, and the backup goes again (there was none).
        {"just before the rename", Call::Rename, "~", {"t.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ASSERT_EQ(::mkdir("dir", 0700), 0);
        writeBytes("dir/t.txt", kBytes);
        ASSERT_EQ(::chmod("dir/t.txt", 0600), 0);
        const struct stat before = statOf("dir/t.txt");
        writeBytes("theirs.txt", "theirs\r\n");

        const Outcome o = raced(c.when, 1, [] { ASSERT_EQ(::rename("theirs.txt", "tempKiv.txt"), 0); },
                                [&c] {
                                    textops::FileOptions options;
                                    options.backupSuffix = c.backup;
                                    return textops::replaceInFile("dir/t.txt", "old", "new", true, options);
                                });
        EXPECT_TRUE(o.failed());
        EXPECT_EQ(o.failure, Failure::WorkFileReplaced);
        EXPECT_EQ(messages::failureText(o.failure, o), messages::kWorkFileReplaced);
        const struct stat after = statOf("dir/t.txt");
        EXPECT_EQ(readBytes("dir/t.txt"), kBytes);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(readBytes("tempKiv.txt"), "theirs\r\n");
        EXPECT_EQ(entriesOf("dir"), c.entries);
    }
}

// A current folder that others may write is never where the work file goes:
// there they could rename a file of their own onto its name. The file's own
// folder takes it instead; a private current folder still comes first.
TEST(OneFile, WorkFileOnlyInAPrivateCurrentFolder)
{
    struct Case {
        const char* name;
        mode_t mode;
        bool inCurrentFolder;
    };
    const Case cases[] = {
        {"private", 0755, true},
        {"writable by its group", 0775, false},
        {"writable by everyone", 0777, false},
        {"writable by everyone, sticky", 01777, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ASSERT_EQ(::mkdir("dir", 0755), 0);
        writeBytes("dir/t.txt", kBytes);
        ASSERT_EQ(::chmod(".", c.mode), 0);
        const Outcome o = replace("dir/t.txt", "old", "new");
        ::chmod(".", 0700);
        ASSERT_TRUE(o.done());
        EXPECT_EQ(o.workFile, c.inCurrentFolder ? "tempKiv.txt" : folder.path() + "/dir/tempKiv.txt");
        EXPECT_EQ(readBytes("dir/t.txt"), "one new line\r\ntwo new lines\r\n");
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"dir"});
    }
}

// The path is resolved once: a link or a folder on the way that is changed
// midway is not followed to another file. The file that was read is edited.
TEST(OneFile, PathChangedMidwayIsNotFollowed)
{
    {
        SCOPED_TRACE("the link is pointed at another file");
        TempFolder folder;
        writeBytes("a.txt", kBytes);
        writeBytes("b.txt", kBytes);
        ASSERT_EQ(::symlink("a.txt", "link.txt"), 0);
        const Outcome o = raced(Call::Read, 1,
                                [] {
                                    ASSERT_EQ(::unlink("link.txt"), 0);
                                    ASSERT_EQ(::symlink("b.txt", "link.txt"), 0);
                                },
                                [] { return replace("link.txt", "old", "new"); });
        EXPECT_TRUE(o.done());
        EXPECT_EQ(readBytes("a.txt"), "one new line\r\ntwo new lines\r\n");
        EXPECT_EQ(readBytes("b.txt"), kBytes);
        EXPECT_TRUE(S_ISLNK(lstatOf("link.txt").st_mode));
        EXPECT_EQ(readBytes("link.txt"), kBytes);
    }
    {
        SCOPED_TRACE("the folder is moved and another put in its place");
        TempFolder folder;
        ASSERT_EQ(::mkdir("dir", 0755), 0);
        writeBytes("dir/t.txt", kBytes);
        const Outcome o = raced(Call::Read, 1,
                                [] {
                                    ASSERT_EQ(::rename("dir", "moved"), 0);
                                    ASSERT_EQ(::mkdir("dir", 0755), 0);
                                    writeBytes("dir/t.txt", kBytes);
                                },
                                [] { return replace("dir/t.txt", "old", "new"); });
        EXPECT_TRUE(o.done());
        EXPECT_EQ(readBytes("moved/t.txt"), "one new line\r\ntwo new lines\r\n");
        EXPECT_EQ(readBytes("dir/t.txt"), kBytes);
        EXPECT_EQ(entriesOf("."), (std::set<std::string>{"dir", "moved"}));
    }
}

// An append only-if-absent reads the file first: a change meanwhile means the
// answer may be stale, so nothing is appended and the other line stays.
TEST(OneFile, FileChangedDuringThePresenceCheckGetsNothing)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string after;
    };
    const Case cases[] = {
        {"a line appended", [] { ASSERT_EQ(::system("printf 'theirs\\r\\n' >> t.txt"), 0); }, kBytes + "theirs\r\n"},
        {"another file put in its place",
         [] {
             writeBytes("new.txt", "theirs\r\n");
             ASSERT_EQ(::rename("new.txt", "t.txt"), 0);
         },
         "theirs\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeBytes("t.txt", kBytes);
        expectChanged(raced(Call::Read, 1, c.change, [] { return append("t.txt", "mine", true); }));
        EXPECT_EQ(readBytes("t.txt"), c.after);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
    }
}

// A file cut short by another program in the middle of a long presence check
// (between two of its blocks): the check ends normally, the process lives on,
// nothing is appended and the file stays as that program left it.
TEST(OneFile, FileCutShortDuringThePresenceCheckGetsNothing)
{
    TempFolder folder;
    std::string bytes;
    while (bytes.size() < (3u << 20))
        bytes += "a line of the file \xD6\xD0\xCE\xC4\r\n";
    writeBytes("t.txt", bytes);
    const std::size_t cut = 1000 * 25; // on a line end
    expectChanged(raced(Call::Read, 3,
                        [cut] {
                            const int fd = ::open("t.txt", O_WRONLY | O_CLOEXEC);
                            ASSERT_GE(fd, 0);
                            ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(cut)), 0);
                            ::close(fd);
                        },
                        [] { return append("t.txt", "mine", true); }));
    EXPECT_EQ(readBytes("t.txt"), bytes.substr(0, cut));
}

// A second Tarn that waited for the lock while the first put a rewritten file
// in place holds the old file: it notices, opens the new one and works on
// that, so that neither edit is lost.
TEST(OneFile, TarnThatWaitedWorksOnTheFileNowInPlace)
{
    struct Case {
        const char* name;
        std::function<Outcome()> second;
        std::string after;
    };
    const Case cases[] = {
        {"a replace", [] { return replace("t.txt", "two", "2"); }, "one new line\r\n2 new lines\r\n"},
        {"an append", [] { return append("t.txt", "mine", false); }, "one new line\r\ntwo new lines\r\n\r\nmine\r\n"},
        {"an append only if absent", [] { return append("t.txt", "mine", true); },
         "one new line\r\ntwo new lines\r\n\r\nmine\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeBytes("t.txt", kBytes);
        Outcome first;
        const Outcome second = raced(Call::Flock, 1, [&] { first = replace("t.txt", "old", "new"); }, c.second);
        EXPECT_TRUE(first.done());
        EXPECT_TRUE(second.done());
        EXPECT_EQ(readBytes("t.txt"), c.after);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
    }
}

// Holds a lock on a file as another Tarn would, through a file description of
// its own.
class HeldLock {
public:
    explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
    }
    ~HeldLock() { ::close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    void release() { EXPECT_EQ(::flock(fd_, LOCK_UN), 0); }

private:
    int fd_;
};

class LockWaitLimit {
public:
    explicit LockWaitLimit(std::chrono::milliseconds limit) : previous_(textops::TargetFile::setLockWaitLimit(limit)) {}
    ~LockWaitLimit() { textops::TargetFile::setLockWaitLimit(previous_); }

private:
    std::chrono::milliseconds previous_;
};

const std::function<Outcome(textops::Progress*)> kOperations[] = {
    [](textops::Progress* p) { return replace("t.txt", "old", "new", p); },
    [](textops::Progress* p) { return append("t.txt", "mine", false, p); },
    [](textops::Progress* p) { return append("t.txt", "mine", true, p); },
};

// A file given by its open folder and its name, as a walk of folders finds
// it: a link in its place is followed only when asked, one step at a time
// from that folder (its target is edited, and the link stays a link);
// otherwise it is refused and nothing changes.
TEST(OneFile, GivenByItsFolderAndName)
{
    struct Case {
        const char* name;
        std::string link; // what the name "f" holds: a link to this, or the file itself when empty
        bool follow;
        std::string edited; // the file that changes, none when empty
    };
    TempFolder folder;
    const std::string abs = folder.path();
    const std::vector<Case> cases = {
        {"the file itself", "", false, "d/f"},
        {"a link beside it, followed", "t.txt", true, "d/t.txt"},
        {"a link through another folder, followed", "../o/t.txt", true, "o/t.txt"},
        {"an absolute link, followed", abs + "/o/t.txt", true, "o/t.txt"},
        {"a link, not followed", "t.txt", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::mkdir("d", 0755);
        ::mkdir("o", 0755);
        for (const char* name : {"d/t.txt", "o/t.txt"})
            writeBytes(name, kBytes);
        ::unlink("d/f");
        if (c.link.empty())
            writeBytes("d/f", kBytes);
        else
            ASSERT_EQ(::symlink(c.link.c_str(), "d/f"), 0);
        const int dir = ::open("d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(dir, 0);

        const Outcome o = textops::replaceInFile(textops::FileAt{dir, "f", "d/f", c.follow}, "old", "new", true);
        ::close(dir);

        EXPECT_EQ(o.failed(), c.edited.empty());
        for (const char* name : {"d/t.txt", "o/t.txt"})
            EXPECT_EQ(readBytes(name), name == c.edited ? "one new line\r\ntwo new lines\r\n" : kBytes) << name;
        if (c.link.empty()) {
            EXPECT_EQ(readBytes("d/f"), "one new line\r\ntwo new lines\r\n");
        } else {
            char target[4096] = {};
            EXPECT_GT(::readlink("d/f", target, sizeof target - 1), 0);
            EXPECT_EQ(target, c.link);
        }
    }
    // An append by folder and name too.
    const int dir = ::open("d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::unlink("d/f");
    writeBytes("d/f", "x\r\n");
    EXPECT_TRUE(textops::appendLine(textops::FileAt{dir, "f", "d/f", false}, "y", false, true).done());
    ::close(dir);
    EXPECT_EQ(readBytes("d/f"), "x\r\n\r\ny\r\n");
}

TEST(FileLock, WaitIsBounded)
{
    LockWaitLimit limit(std::chrono::milliseconds(300));
    for (const auto& operation : kOperations) {
        TempFolder folder;
        writeBytes("t.txt", kBytes);
        HeldLock held("t.txt");
        const Outcome o = operation(nullptr);
        EXPECT_TRUE(o.failed());
        EXPECT_EQ(o.failure, Failure::Locked);
        EXPECT_EQ(messages::failureText(o.failure, o), messages::kLocked);
        EXPECT_EQ(readBytes("t.txt"), kBytes);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
    }
}

// Told once that it waits; here the other Tarn lets go when that happens.
class ReleaseWhenWaiting : public textops::Progress {
public:
    explicit ReleaseWhenWaiting(HeldLock& held, bool stop = false) : held_(held), stop_(stop) {}
    void advanced(std::uint64_t, std::uint64_t) override {}
    bool cancelRequested() override { return stop_; }
    void waitingForFile() override
    {
        ++told;
        held_.release();
    }
    int told = 0;

private:
    HeldLock& held_;
    bool stop_;
};

TEST(FileLock, WaiterIsToldAndGoesOnWhenTheFileIsFree)
{
    for (const auto& operation : kOperations) {
        TempFolder folder;
        writeBytes("t.txt", kBytes);
        HeldLock held("t.txt");
        ReleaseWhenWaiting progress(held);
        const Outcome o = operation(&progress);
        EXPECT_TRUE(o.done());
        EXPECT_EQ(progress.told, 1);
        EXPECT_NE(readBytes("t.txt"), kBytes);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
    }
}

TEST(FileLock, WaitCanBeStopped)
{
    for (const auto& operation : kOperations) {
        TempFolder folder;
        writeBytes("t.txt", kBytes);
        HeldLock held("t.txt");
        ReleaseWhenWaiting progress(held, true);
        const Outcome o = operation(&progress);
        EXPECT_EQ(o.failure, Failure::Cancelled);
        EXPECT_EQ(readBytes("t.txt"), kBytes);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
    }
}

} // namespace

// A dry run's observer that keeps nothing.
struct NoObserver : textops::DiffObserver {
    void fileDiff(textops::FileDiff) override {}
};

// A stamp from an earlier look (a dry run): the operation goes ahead only on
// the same file, of the same size and modification time, and leaves any
// other alone, its bytes and its time.
TEST(FileStamp, OperationOnlyOnTheFileAsItWasStamped)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        bool stale;
    };
    const Case cases[] = {
        {"as it was", [](const std::string&) {}, false},
        {"grown", [](const std::string& p) { writeBytes(p, kBytes + "x"); }, true},
        {"same size, written later",
         [](const std::string& p) {
             struct stat st {};
             ASSERT_EQ(::stat(p.c_str(), &st), 0);
             writeBytes(p, "one OLD line\r\ntwo old lines\r\n");
             const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
             ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
         },
         true},
        {"another file with the same bytes and time in its place",
         [](const std::string& p) {
             struct stat st {};
             ASSERT_EQ(::stat(p.c_str(), &st), 0);
             writeBytes(p + ".new", kBytes);
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, (p + ".new").c_str(), times, 0), 0);
             ASSERT_EQ(::rename((p + ".new").c_str(), p.c_str()), 0);
         },
         true},
        {"gone", [](const std::string& p) { ASSERT_EQ(::unlink(p.c_str()), 0); }, true},
    };
    for (const bool appending : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (appending ? ", append" : ", replace"));
            TempFolder dir;
            const std::string path = dir.file("f.txt");
            writeBytes(path, kBytes);
            textops::FileOptions look;
            NoObserver preview;
            look.preview = &preview;
            const Outcome first = appending ? textops::appendLine(path, "three", false, true, look)
                                            : textops::replaceInFile(path, "old", "new", true, look);
            ASSERT_TRUE(first.stamp.known());
            c.change(path);
            const bool existed = ::access(path.c_str(), F_OK) == 0;
            const std::string before = existed ? readBytes(path) : std::string();
            struct stat was {};
            ::stat(path.c_str(), &was);

            textops::FileOptions options;
            options.expected = first.stamp;
            const Outcome o = appending ? textops::appendLine(path, "three", false, true, options)
                                        : textops::replaceInFile(path, "old", "new", true, options);
            if (!c.stale) {
                EXPECT_TRUE(o.done());
                continue;
            }
            EXPECT_EQ(o.failure, Failure::Stale);
            EXPECT_EQ(messages::failureText(o.failure, o), messages::kStale);
            EXPECT_EQ(::access(path.c_str(), F_OK) == 0, existed);
            if (existed) {
                struct stat now {};
                ASSERT_EQ(::stat(path.c_str(), &now), 0);
                EXPECT_EQ(readBytes(path), before);
                EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
                EXPECT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
            }
        }
    }
}
