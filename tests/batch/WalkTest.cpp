// The walk by descriptors: a folder or a file swapped for a link between the
// walk and the edit never leads outside the tree, a tree deeper than
// PATH_MAX is walked whole, a folder that cannot be read fails the run, and
// the ignore rules of a work tree count whoever owns it.

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/Batch.h"
#include "batch/GlobCheck.h"
#include "tests/textops/FileBytes.h"
#include "tests/textops/TempFolder.h"
#include "textops/base/FileSystem.h"

namespace fs = std::filesystem;

namespace {

// Writes down what each file came to, in the order told.
class EventListener : public batch::Listener {
public:
    std::vector<std::string> events;

    void fileDone(const std::string& path, const textops::Outcome& outcome, const textops::FileDiff&) override
    {
        events.push_back(path + ": " + (outcome.done() ? "done" : outcome.failed() ? "failed" : "nothing"));
    }
    void fileSkipped(const std::string& path, batch::SkipReason reason, int) override
    {
        events.push_back(path + ": skipped " + batch::skipReasonName(reason));
    }
    void fileFailed(const std::string& path, int error, const std::string& what) override
    {
        events.push_back(path + ": failed, " + (error != 0 ? std::strerror(error) : what));
    }
    void notice(const std::string& path, const std::string& message) override
    {
        events.push_back(path + ": notice " + message);
    }
    void finished(const batch::Summary&) override {}
};

// The real file system, with an action run once just before the nth openat()
// of one name: another user's process acting at that very moment.
class ActOnOpen : public textops::FileSystem {
public:
    ActOnOpen(std::string name, int nth, std::function<void()> action)
        : name_(std::move(name)), nth_(nth), action_(std::move(action))
    {
    }
    bool fired() const { return fired_; }

    int openat(int dirfd, const char* name, int flags, mode_t mode) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!fired_ && name_ == name && ++seen_ == nth_) {
                fired_ = true;
                action_();
            }
        }
        return textops::FileSystem::openat(dirfd, name, flags, mode);
    }

private:
    std::mutex mutex_;
    std::string name_;
    int nth_;
    std::function<void()> action_;
    int seen_ = 0;
    bool fired_ = false;
};

// Fails the opening or the reading of one folder, as for a folder the
// process may not read.
class RefusingFolder : public textops::FileSystem {
public:
    RefusingFolder(std::string name, bool onRead, int error) : name_(std::move(name)), onRead_(onRead), error_(error) {}

    int openat(int dirfd, const char* name, int flags, mode_t mode) override
    {
        const int fd = textops::FileSystem::openat(dirfd, name, flags, mode);
        if (name_ == name && (flags & O_DIRECTORY) != 0) {
            if (!onRead_) {
                if (fd >= 0)
                    ::close(fd);
                errno = error_;
                return -1;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            refused_ = fd;
        }
        return fd;
    }
    ssize_t getdents(int fd, void* buf, size_t size) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (fd == refused_) {
                errno = error_;
                return -1;
            }
        }
        return textops::FileSystem::getdents(fd, buf, size);
    }
    int close(int fd) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (fd == refused_)
                refused_ = -1;
        }
        return textops::FileSystem::close(fd);
    }

private:
    std::mutex mutex_;
    std::string name_;
    bool onRead_;
    int error_;
    int refused_ = -1;
};

batch::Settings replacing(const std::string& path)
{
    batch::Settings s;
    s.paths = {path};
    s.find = "hello";
    s.replacement = "bye";
    s.selection.noIgnore = true;
    s.jobs = 1;
    return s;
}

// Removes a folder and everything in it by descriptors, however deep.
void removeTree(int parent, const char* name)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    DIR* dir = ::fdopendir(fd);
    std::vector<std::string> names;
    while (const struct dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    for (const std::string& n : names)
        if (::unlinkat(::dirfd(dir), n.c_str(), 0) != 0)
            removeTree(::dirfd(dir), n.c_str());
    ::closedir(dir);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// A walk and an edit of tree/sub/f.txt raced by someone who, as the walk
// opens the folder, or as a check or a step of the edit opens the file, puts
// a link to a folder or file outside the tree in the place of the folder or
// of the file: what is outside never changes.
TEST(WalkTest, AFolderOrFileSwappedForALinkNeverLeadsOutside)
{
    struct Case {
        const char* name;
        bool swapFolder;    // else the file itself
        const char* opened; // the swap comes as this name is opened...
        int nth;            // ...for the nth time: for f.txt, 1 is the check, 2 the edit's open, 3 the look before the rename
        std::string event;
        bool movedEdited;   // the folder or file moved away was edited
    };
    const std::vector<Case> cases = {
        {"folder, as the walk opens it", true, "sub", 1, "tree/sub: skipped symbolic link", false},
        {"folder, at the check", true, "f.txt", 1, "tree/sub/f.txt: done", true},
        {"folder, at the edit's open", true, "f.txt", 2, "tree/sub/f.txt: done", true},
        {"folder, before the rename", true, "f.txt", 3, "tree/sub/f.txt: done", true},
        {"file, at the check", false, "f.txt", 1, "tree/sub/f.txt: skipped symbolic link", false},
        {"file, at the edit's open", false, "f.txt", 2, "tree/sub/f.txt: failed", false},
        {"file, before the rename", false, "f.txt", 3, "tree/sub/f.txt: failed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        fs::create_directories("tree/sub");
        fs::create_directories("outside");
        writeBytes("tree/sub/f.txt", "hello\r\n");
        writeBytes("outside/f.txt", "hello\r\n");
        ActOnOpen race(c.opened, c.nth, [&] {
            if (c.swapFolder) {
                fs::rename("tree/sub", "tree/moved");
                fs::create_directory_symlink(fs::absolute("outside"), "tree/sub");
            } else {
                fs::rename("tree/sub/f.txt", "tree/sub/moved.txt");
                fs::create_symlink(fs::absolute("outside/f.txt"), "tree/sub/f.txt");
            }
        });
        EventListener listener;
        {
            textops::ScopedFileSystem installed(race);
            batch::run(replacing("tree"), listener);
        }
        EXPECT_TRUE(race.fired());
        EXPECT_EQ(readBytes("outside/f.txt"), "hello\r\n");
        EXPECT_EQ(listener.events, std::vector<std::string>{c.event});
        // The file that was found is the one edited, wherever it went.
        EXPECT_EQ(readBytes(c.swapFolder ? "tree/moved/f.txt" : "tree/sub/moved.txt"),
                  c.movedEdited ? "bye\r\n" : "hello\r\n");
    }
}

// 60 folders of 250-character names, a file in each: a path of 15,000 bytes
// at the bottom, far beyond PATH_MAX; every file is edited all the same.
TEST(WalkTest, ATreeDeeperThanPathMaxIsWalkedWhole)
{
    TempFolder folder;
    const int levels = 60;
    ASSERT_GT(levels * 251, PATH_MAX);
    const std::string name(250, 'd');
    ASSERT_EQ(::mkdir("deep", 0755), 0);
    int dir = ::open("deep", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < levels; ++level) {
        const int fd = ::openat(dir, "f.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_EQ(::write(fd, "hello\r\n", 7), 7);
        ::close(fd);
        ASSERT_EQ(::mkdirat(dir, name.c_str(), 0755), 0) << level;
        const int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(dir);
        dir = next;
    }
    ::close(dir);

    EventListener listener;
    batch::Settings settings = replacing("deep");
    settings.jobs = 4;
    const batch::Summary summary = batch::run(settings, listener);

    EXPECT_EQ(summary.changedFiles(), levels);
    EXPECT_EQ(summary.failedFiles(), 0);
    EXPECT_EQ(summary.exitStatus(), 0);
    // Read back level by level: each file holds its new content.
    dir = ::open("deep", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < levels; ++level) {
        const int fd = ::openat(dir, "f.txt", O_RDONLY | O_CLOEXEC);
        char buf[16] = {};
        EXPECT_EQ(::read(fd, buf, sizeof buf), 5) << level;
        EXPECT_STREQ(buf, "bye\r\n") << level;
        ::close(fd);
        const int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(dir);
        dir = next;
    }
    ::close(dir);
    removeTree(AT_FDCWD, "deep");
}

// A folder that cannot be opened or read is a failure of the run (exit
// status 2), told with its reason; the rest of the tree is edited.
TEST(WalkTest, AFolderThatCannotBeReadFailsTheRun)
{
    struct Case {
        const char* name;
        bool onRead;
        int error;
        const char* event;
    };
    const std::vector<Case> cases = {
        {"cannot be opened", false, EACCES, "tree/locked: failed, Permission denied"},
        {"cannot be read", true, EIO, "tree/locked: failed, Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        fs::create_directories("tree/locked");
        writeBytes("tree/a.txt", "hello\r\n");
        writeBytes("tree/locked/b.txt", "hello\r\n");
        writeBytes("tree/z.txt", "hello\r\n");
        RefusingFolder refusing("locked", c.onRead, c.error);
        EventListener listener;
        batch::Summary summary;
        {
            textops::ScopedFileSystem installed(refusing);
            summary = batch::run(replacing("tree"), listener);
        }
        EXPECT_EQ(listener.events, (std::vector<std::string>{"tree/a.txt: done", c.event, "tree/z.txt: done"}));
        EXPECT_EQ(summary.failedPaths(), std::vector<std::string>{"tree/locked"});
        EXPECT_EQ(summary.exitStatus(), 2);
        EXPECT_EQ(readBytes("tree/locked/b.txt"), "hello\r\n");
    }
}

// The ignore rules of a work tree that another user owns count as those of
// one's own: reading them runs nothing of that user's.
TEST(WalkTest, IgnoreRulesOfARepositoryOwnedByAnotherUser)
{
    const struct passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr)
        GTEST_SKIP() << "needs root, to give the repository to another user";
    if (std::system("git --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "git is not installed (scripts/install-deps.sh installs it)";
    TempFolder folder;
    fs::create_directories("repo/vendor");
    ASSERT_EQ(std::system("git init -q repo"), 0);
    writeBytes("repo/.gitignore", "*.log\nvendor/\n");
    for (const char* name : {"repo/a.txt", "repo/x.log", "repo/vendor/v.txt"})
        writeBytes(name, "hello\r\n");
    const std::string chown = "chown -R " + std::to_string(nobody->pw_uid) + " repo";
    ASSERT_EQ(std::system(chown.c_str()), 0);

    EventListener listener;
    batch::Settings settings = replacing("repo");
    settings.selection.noIgnore = false;
    batch::run(settings, listener);

    EXPECT_EQ(listener.events, (std::vector<std::string>{"repo/.git: skipped .git", "repo/.gitignore: skipped hidden",
                                                         "repo/a.txt: done", "repo/vendor: skipped ignored",
                                                         "repo/x.log: skipped ignored"}));
    EXPECT_EQ(readBytes("repo/x.log"), "hello\r\n");
    EXPECT_EQ(readBytes("repo/vendor/v.txt"), "hello\r\n");
}

} // namespace

// File-name patterns that fnmatch(3) would take and match nothing with are
// told apart from the ones it reads as meant.
TEST(GlobCheck, TellsWhatIsWrong)
{
    const struct {
        const char* glob;
        const char* problem;
    } cases[] = {
        {"*.py", ""},
        {"[abc]*.txt", ""},
        {"[]a]", ""},
        {"[!]]x", ""},
        {"[[:alpha:]]*", ""},
        {"\\[x", ""},
        {"[*.py", "'[' at character 1 has no closing ']'"},
        {"a[.py", "'[' at character 2 has no closing ']'"},
        {"[[:alpha]", "'[:' at character 2 has no closing ':]'"},
        {"x\\", "it ends with a lone '\\'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(batch::globProblemText(batch::globProblem(c.glob)), c.problem) << c.glob;
}
