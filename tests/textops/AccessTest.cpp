// Who may do what with a rewritten file, and where the tool may write: the new
// file has exactly the old one's access control list, security attributes and
// inode flags, none taken from the work file's folder; a current folder we may not write sends
// the work file to the file's own folder; a file we may not read gets no
// appended line.
#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <tuple>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textops/FaultyFileSystem.h"
#include "tests/textops/FileBytes.h"
#include "tests/textops/TempFolder.h"
#include "textops/FileAppend.h"
#include "textops/FileReplace.h"

using textops::Failure;
using textops::Outcome;

namespace {

constexpr uid_t kNobody = 65534;
const char kAccessAcl[] = "system.posix_acl_access";
const char kDefaultAcl[] = "system.posix_acl_default";

Outcome replace(const std::string& path)
{
    return textops::replaceInFile(path, "old", "new", true);
}

// An access control list as the kernel stores it in an extended attribute:
// a version, then (tag, permissions, id) entries sorted by tag and id.
std::string aclValue(const std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>>& entries)
{
    std::string value;
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            value.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put(2, 4);
    for (const auto& [tag, perm, id] : entries) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return value;
}

constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

// rwx for the user nobody, as a folder's default list.
const std::string kNobodyMayDoAll =
    aclValue({{kUserObj, 7, kNoId}, {kUser, 7, kNobody}, {kGroupObj, 5, kNoId}, {kMask, 7, kNoId}, {kOther, 5, kNoId}});

// The value of an attribute of `path`, or nothing when it has none.
std::optional<std::string> attribute(const std::string& path, const char* name)
{
    char buf[1024];
    const ssize_t len = ::getxattr(path.c_str(), name, buf, sizeof buf);
    if (len < 0)
        return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(len));
}

// Runs `body` in a child process as the user nobody when we are root (as
// ourselves otherwise) and returns its exit status.
int asAnotherUser(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A folder the other user can pass through: mkdtemp makes it private. False
// when a folder above it keeps the other user out all the same (TMPDIR in a
// private home folder).
bool letOthersIn(const TempFolder& folder)
{
    if (::chmod(folder.path().c_str(), 0755) != 0)
        return false;
    return asAnotherUser([&] { return ::access(folder.path().c_str(), X_OK) == 0 ? 0 : 1; }) == 0;
}

// The work file's folder (the current one) hands every new file an access
// list that lets the user nobody in; the file had no list of its own, and
// must not get one.
TEST(Access, NoAccessListIsTakenFromTheWorkFilesFolder)
{
    TempFolder work;
    if (!letOthersIn(work))
        GTEST_SKIP() << "the other user cannot reach " << work.path();
    if (::setxattr(".", kDefaultAcl, kNobodyMayDoAll.data(), kNobodyMayDoAll.size(), 0) != 0)
        GTEST_SKIP() << "no access control lists here: " << std::strerror(errno);
    TempFolder target(false);
    ASSERT_TRUE(letOthersIn(target));
    const std::string path = target.file("t.txt");
    writeBytes(path, "old\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    const Outcome o = replace(path);
    EXPECT_TRUE(o.done());
    EXPECT_EQ(readBytes(path), "new\r\n");
    EXPECT_EQ(attribute(path, kAccessAcl), std::nullopt);
    EXPECT_EQ(statOf(path).st_mode & 07777, 0640u);
    if (::geteuid() == 0) {
        // The other user is kept out, as before.
        EXPECT_EQ(asAnotherUser([&] { return ::open(path.c_str(), O_RDONLY) < 0 && errno == EACCES ? 0 : 1; }), 0);
    }
    EXPECT_TRUE(entriesOf(".").empty());
}

// A file with a list of its own keeps exactly that list.
TEST(Access, TheFilesOwnAccessListIsKeptExactly)
{
    TempFolder work;
    if (::setxattr(".", kDefaultAcl, kNobodyMayDoAll.data(), kNobodyMayDoAll.size(), 0) != 0)
        GTEST_SKIP() << "no access control lists here: " << std::strerror(errno);
    ASSERT_EQ(::mkdir("dir", 0755), 0);
    ASSERT_EQ(::setxattr("dir", kDefaultAcl, kNobodyMayDoAll.data(), kNobodyMayDoAll.size(), 0), 0);
    writeBytes("t.txt", "old\r\n");
    const std::string own =
        aclValue({{kUserObj, 6, kNoId}, {kUser, 4, kNobody}, {kGroupObj, 4, kNoId}, {kMask, 4, kNoId}, {kOther, 0, kNoId}});
    ASSERT_EQ(::setxattr("t.txt", kAccessAcl, own.data(), own.size(), 0), 0);
    const mode_t mode = statOf("t.txt").st_mode & 07777;
    // Either folder may get the work file; both hand out the same default list.
    for (const char* path : {"t.txt", "dir/../t.txt"}) {
        SCOPED_TRACE(path);
        writeBytes("t.txt", "old\r\n");
        EXPECT_TRUE(replace(path).done());
        EXPECT_EQ(attribute("t.txt", kAccessAcl), own);
        EXPECT_EQ(statOf("t.txt").st_mode & 07777, mode);
    }
}

// An access list that cannot be made exactly right leaves the file alone.
TEST(Access, AccessListThatCannotBeSetLeavesTheFile)
{
    TempFolder work;
    if (::setxattr(".", kDefaultAcl, kNobodyMayDoAll.data(), kNobodyMayDoAll.size(), 0) != 0)
        GTEST_SKIP() << "no access control lists here: " << std::strerror(errno);
    struct Case {
        const char* name;
        bool ownList;
        FaultyFileSystem::Call call;
    };
    const Case cases[] = {
        {"the file's own list cannot be set", true, FaultyFileSystem::Call::SetAttribute},
        {"the folder's list cannot be removed", false, FaultyFileSystem::Call::RemoveAttribute},
    };
    const std::string own =
        aclValue({{kUserObj, 6, kNoId}, {kUser, 4, kNobody}, {kGroupObj, 4, kNoId}, {kMask, 4, kNoId}, {kOther, 0, kNoId}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("t.txt", "old\r\n");
        // Made here, the file took the folder's list too: set its own, or none.
        if (c.ownList) {
            ASSERT_EQ(::setxattr("t.txt", kAccessAcl, own.data(), own.size(), 0), 0);
        } else {
            ASSERT_EQ(::removexattr("t.txt", kAccessAcl), 0);
        }
        const struct stat before = statOf("t.txt");
        FaultyFileSystem fs(c.call, 1, EPERM);
        Outcome o;
        {
            textops::ScopedFileSystem scoped(fs);
            o = replace("t.txt");
        }
        ASSERT_TRUE(fs.fired());
        EXPECT_EQ(o.failure, Failure::Commit);
        EXPECT_EQ(readBytes("t.txt"), "old\r\n");
        EXPECT_EQ(statOf("t.txt").st_ino, before.st_ino);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
        ASSERT_EQ(::unlink("t.txt"), 0);
    }
}

// A security label, and the capabilities cap_net_raw+ep as the kernel keeps
// them (revision 2, effective, the permitted bit 13).
const std::string kLabel("system_u:object_r:etc_t:s0", 27);
const std::string kCapNetRaw("\x01\x00\x00\x02\x00\x20\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 20);

bool setAttribute(const std::string& path, const char* name, const std::string& value)
{
    return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// Whether security attributes can be set here (as root, on a file system that keeps them).
bool securityAttributesSettable()
{
    writeBytes("probe.txt", "");
    const bool settable = setAttribute("probe.txt", "security.capability", kCapNetRaw);
    ::unlink("probe.txt");
    return settable;
}

// Security attributes come along like the others, the capabilities too,
// although a change of owner or content clears them; an integrity hash that
// the kernel computes for a file's content does not: it would be wrong for the
// new content. The same holds for a backup made as a copy.
TEST(Access, SecurityAttributesAreKept)
{
    TempFolder work;
    if (!securityAttributesSettable())
        GTEST_SKIP() << "security attributes cannot be set here: " << std::strerror(errno);
    for (const bool backupByCopy : {false, true}) {
        SCOPED_TRACE(backupByCopy ? "with a backup made as a copy" : "a rewrite");
        writeBytes("t.txt", "old\r\n");
        ASSERT_TRUE(setAttribute("t.txt", "security.capability", kCapNetRaw));
        ASSERT_TRUE(setAttribute("t.txt", "security.selinux", kLabel));
        ASSERT_TRUE(setAttribute("t.txt", "security.ima", std::string("\x04\x04 an old hash", 14)));
        ASSERT_TRUE(setAttribute("t.txt", "user.note", "x"));
        textops::FileOptions options;
        if (backupByCopy)
            options.backupSuffix = "~";
        FaultyFileSystem noLinks(FaultyFileSystem::Call::Link, 1, EPERM, 2);
        Outcome o;
        {
            textops::ScopedFileSystem scoped(noLinks);
            o = textops::replaceInFile("t.txt", "old", "new", true, options);
        }
        ASSERT_TRUE(o.done()) << static_cast<int>(o.failure) << " " << o.call;
        EXPECT_EQ(readBytes("t.txt"), "new\r\n");
        std::vector<std::string> files = {"t.txt"};
        if (backupByCopy) {
            ASSERT_TRUE(noLinks.fired());
            files.push_back("t.txt~");
        }
        for (const std::string& path : files) {
            SCOPED_TRACE(path);
            EXPECT_EQ(attribute(path, "security.capability"), kCapNetRaw);
            EXPECT_EQ(attribute(path, "security.selinux"), kLabel);
            EXPECT_EQ(attribute(path, "user.note"), "x");
            EXPECT_EQ(attribute(path, "security.ima"), std::nullopt);
            ::unlink(path.c_str());
        }
    }
}

// A security attribute that cannot be set on the new file leaves the file as
// it was: injected for a label and for the capabilities, and for real for a
// user who may not set capabilities.
TEST(Access, SecurityAttributeThatCannotBeSetLeavesTheFile)
{
    TempFolder work;
    if (!securityAttributesSettable())
        GTEST_SKIP() << "security attributes cannot be set here: " << std::strerror(errno);
    struct Case {
        const char* name;
        std::string value;
    };
    for (const Case& c : {Case{"security.selinux", kLabel}, Case{"security.capability", kCapNetRaw}}) {
        SCOPED_TRACE(c.name);
        writeBytes("t.txt", "old\r\n");
        ASSERT_TRUE(setAttribute("t.txt", c.name, c.value));
        const struct stat before = statOf("t.txt");
        FaultyFileSystem fs(FaultyFileSystem::Call::SetAttribute, 1, EPERM);
        Outcome o;
        {
            textops::ScopedFileSystem scoped(fs);
            o = replace("t.txt");
        }
        ASSERT_TRUE(fs.fired());
        EXPECT_EQ(o.failure, Failure::Commit);
        EXPECT_EQ(readBytes("t.txt"), "old\r\n");
        EXPECT_EQ(statOf("t.txt").st_ino, before.st_ino);
        EXPECT_EQ(attribute("t.txt", c.name), c.value);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
        ASSERT_EQ(::unlink("t.txt"), 0);
    }

    SCOPED_TRACE("a user who may not set capabilities");
    if (!letOthersIn(work))
        GTEST_SKIP() << "the other user cannot reach " << work.path();
    ASSERT_EQ(::mkdir("dir", 0755), 0);
    ASSERT_EQ(::chown("dir", kNobody, kNobody), 0);
    writeBytes("dir/t.txt", "old\r\n");
    ASSERT_EQ(::chown("dir/t.txt", kNobody, kNobody), 0);
    ASSERT_TRUE(setAttribute("dir/t.txt", "security.capability", kCapNetRaw));
    const int status = asAnotherUser([] {
        const Outcome o = replace("dir/t.txt");
        return o.failure == Failure::Commit && o.call == "fsetxattr" && o.error == EPERM ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readBytes("dir/t.txt"), "old\r\n");
    EXPECT_EQ(attribute("dir/t.txt", "security.capability"), kCapNetRaw);
    EXPECT_EQ(entriesOf("dir"), std::set<std::string>{"t.txt"});
}

#if defined(FS_IOC_GETFLAGS)
int flagsOf(const std::string& path)
{
    int flags = -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        flags = -1;
    if (fd >= 0)
        ::close(fd);
    return flags;
}

bool setFlagsOf(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// The file's no-dump and no-access-time flags (chattr +d +A) come along; the
// work file's folder hands no flag of its own to the new file.
TEST(Access, InodeFlagsAreCarriedOverAndNoneTakenFromTheFolder)
{
    TempFolder work;
    ASSERT_EQ(::mkdir("dir", 0755), 0);
    writeBytes("dir/flagged.txt", "old\r\n");
    writeBytes("dir/plain.txt", "old\r\n");
    const int carried = FS_NODUMP_FL | FS_NOATIME_FL;
    const int plain = flagsOf("dir/plain.txt");
    if (plain < 0 || !setFlagsOf("dir/flagged.txt", flagsOf("dir/flagged.txt") | carried) ||
        !setFlagsOf(".", flagsOf(".") | FS_NODUMP_FL))
        GTEST_SKIP() << "this file system has no inode flags";
    writeBytes("probe.txt", "");
    if (!(flagsOf("probe.txt") & FS_NODUMP_FL))
        GTEST_SKIP() << "this file system hands no flags from a folder to its files";
    ASSERT_EQ(::unlink("probe.txt"), 0);

    EXPECT_TRUE(replace("dir/flagged.txt").done());
    EXPECT_TRUE(replace("dir/plain.txt").done());
    EXPECT_EQ(flagsOf("dir/flagged.txt") & carried, carried);
    EXPECT_EQ(flagsOf("dir/plain.txt") & carried, 0);
    EXPECT_EQ(flagsOf("dir/plain.txt"), plain);
    EXPECT_EQ(readBytes("dir/flagged.txt"), "new\r\n");
    setFlagsOf(".", flagsOf(".") & ~FS_NODUMP_FL);
}
#endif

// A tool started in a folder it may not write ("/", a launcher's) still
// replaces in a file whose own folder it may write: the work file goes there.
TEST(WorkFile, MadeInTheFilesFolderWhenTheCurrentOneRefusesIt)
{
    {
        SCOPED_TRACE("the current folder refuses it (injected)");
        TempFolder work;
        ASSERT_EQ(::mkdir("dir", 0755), 0);
        writeBytes("dir/t.txt", "old\r\n");
        FaultyFileSystem fs(FaultyFileSystem::Call::Create, 1, EACCES);
        Outcome o;
        {
            textops::ScopedFileSystem scoped(fs);
            o = replace("dir/t.txt");
        }
        ASSERT_TRUE(fs.fired());
        EXPECT_TRUE(o.done());
        EXPECT_EQ(o.workFile, work.path() + "/dir/tempKiv.txt");
        EXPECT_EQ(readBytes("dir/t.txt"), "new\r\n");
        EXPECT_EQ(entriesOf("dir"), std::set<std::string>{"t.txt"});
    }
    {
        SCOPED_TRACE("a folder the user may not write");
        TempFolder work;
        if (!letOthersIn(work))
            GTEST_SKIP() << "the other user cannot reach " << work.path();
        ASSERT_EQ(::mkdir("dir", 0777), 0);
        ASSERT_EQ(::chmod("dir", 0777), 0);
        writeBytes("dir/t.txt", "old\r\n");
        ASSERT_EQ(::chmod("dir/t.txt", 0666), 0);
        if (::geteuid() != 0) {
            ASSERT_EQ(::chmod(".", 0555), 0);
        }
        const int status = asAnotherUser([] {
            const Outcome o = replace("dir/t.txt");
            return o.done() && o.workFile.find("/dir/tempKiv.txt") != std::string::npos ? 0 : 1;
        });
        ::chmod(".", 0755);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(readBytes("dir/t.txt"), "new\r\n");
        EXPECT_EQ(entriesOf("dir"), std::set<std::string>{"t.txt"});
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"dir"});
    }
}

// Only if absent: a file that is there but may not be read gets nothing, since
// whether it holds the line is unknown. Without the check it is appended to.
TEST(UnreadableFile, OnlyIfAbsentAppendsNothing)
{
    TempFolder work;
    if (!letOthersIn(work))
        GTEST_SKIP() << "the other user cannot reach " << work.path();
    writeBytes("t.txt", "x\r\n");
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown("t.txt", kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod("t.txt", 0222), 0);
    auto appendAs = [](bool onlyIfAbsent) {
        return asAnotherUser([onlyIfAbsent] {
            const Outcome o = textops::appendLine("t.txt", "line", onlyIfAbsent, true);
            if (o.done())
                return 0;
            return o.failed() && o.failure == Failure::CannotOpen && o.notice == Failure::None ? 2 : 1;
        });
    };
    EXPECT_EQ(appendAs(true), 2);
    EXPECT_EQ(readBytes("t.txt"), "x\r\n");
    EXPECT_EQ(appendAs(false), 0);
    EXPECT_EQ(readBytes("t.txt"), "x\r\n\r\nline\r\n");
}

} // namespace
