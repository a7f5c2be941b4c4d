// TargetFile: the one file an operation reads and writes, resolved once, its folder held open, locked against other Tarns.
#include "textops/durable/TargetFile.h"

#include <fcntl.h>
#include <sys/file.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <thread>
#include <vector>

#include "textops/base/FileError.h"
#include "textops/base/Reads.h"
#include "textops/base/FileSystem.h"

namespace textops {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::atomic<long long> lockWaitMs{30000};

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

// The target of the link `name` in `folder`; false with errno set when it
// cannot be read (ENAMETOOLONG past PATH_MAX).
bool readLink(FileSystem& fs, int folder, const std::string& name, std::string& link)
{
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t len = fs.readlinkat(folder, name.c_str(), target.data(), target.size());
    if (len < 0)
        return false;
    if (static_cast<std::size_t>(len) >= target.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    link.assign(target.data(), static_cast<std::size_t>(len));
    return true;
}

// The folder part and the last name of a path. "/" is the folder "/" itself.
void split(const std::string& path, std::string& folder, std::string& name)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
    if (path == "/")
        name = ".";
}


bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

TargetFile::TargetFile(std::string path) : path_(std::move(path)) {}

TargetFile::TargetFile(int folder, std::string name, std::string shown, bool followLink)
    : path_(std::move(shown)), givenFolder_(folder), followLink_(followLink), name_(std::move(name))
{
}

bool TargetFile::resolve()
{
    return givenFolder_ >= 0 ? resolveInFolder() : resolvePath();
}

bool TargetFile::resolvePath()
{
    FileSystem& fs = FileSystem::current();
    std::string path = path_;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        std::string folder, name;
        std::string resolved;
        if (resolvedPath(path, resolved)) {
            split(resolved, folder, name);
        } else {
            if (errno != ENOENT)
                return false;
            // The file itself is missing (an append creates it), or it is a
            // link to a missing file; its folder must be there.
            std::string folderAsGiven;
            split(path, folderAsGiven, name);
            if (name.empty() || name == "." || name == "..") {
                errno = ENOENT;
                return false;
            }
            if (!resolvedPath(folderAsGiven, folder))
                return false;
        }
        ownFolder_.reset(fs.open(folder.c_str(), O_PATH | O_DIRECTORY, 0));
        folder_ = ownFolder_.get();
        if (!ownFolder_.valid())
            return false;
        // A link whose target is missing was not followed by realpath(); one
        // may also have been put in place since. Follow it as the kernel would.
        struct stat st {};
        if (fs.fstatat(folder_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            std::string link;
            if (!readLink(fs, folder_, name, link))
                return false;
            path = !link.empty() && link[0] == '/' ? link : (folder == "/" ? "" : folder) + "/" + link;
            continue;
        }
        folderPath_ = folder;
        name_ = name;
        return true;
    }
    errno = ELOOP;
    return false;
}

// No path is resolved: the name is looked up in the folder the caller holds
// open, so that a folder on the way that someone swaps for a link meanwhile
// is never followed. Only a link in the name's own place is followed, when
// asked, and then from that folder, one link at a time.
bool TargetFile::resolveInFolder()
{
    FileSystem& fs = FileSystem::current();
    ownFolder_.reset();
    folder_ = givenFolder_;
    std::string folderPath, name;
    split(path_, folderPath, name);
    name = name_;
    for (int hop = 0; followLink_ && hop < kMaxLinks; ++hop) {
        struct stat st {};
        if (fs.fstatat(folder_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
            // Not a link (or nothing yet, which opening tells).
            folderPath_ = folderPath;
            name_ = name;
            return true;
        }
        std::string link;
        if (!readLink(fs, folder_, name, link))
            return false;
        std::string linkFolder;
        split(link, linkFolder, name);
        if (link.find('/') != std::string::npos) {
            // An absolute folder is opened as it is; a relative one from the link's own folder.
            UniqueFd next(fs.openat(folder_, linkFolder.c_str(), O_PATH | O_DIRECTORY, 0));
            if (!next.valid())
                return false;
            ownFolder_.reset(next.release());
            folder_ = ownFolder_.get();
            folderPath = linkFolder[0] == '/' ? linkFolder : folderPath + "/" + linkFolder;
        }
        if (name.empty())
            name = "."; // "folder/": the folder itself, which opening refuses
    }
    if (!followLink_) {
        folderPath_ = folderPath;
        return true;
    }
    errno = ELOOP;
    return false;
}

int TargetFile::openAt(int flags, mode_t mode) const
{
    return FileSystem::current().openat(folder_, name_.c_str(), flags | O_NOFOLLOW | O_NOCTTY, mode);
}

bool TargetFile::open(int flags, mode_t mode, Progress* progress, Lock kind)
{
    FileSystem& fs = FileSystem::current();
    fd_.reset();
    notRegular_ = false;
    const auto start = Clock::now();
    bool told = false;
    for (;;) {
        UniqueFd fd(openAt(flags, mode));
        if (!fd.valid())
            return false;
        struct stat st {};
        if (fs.fstat(fd.get(), &st) != 0)
            return false;
        if (!S_ISREG(st.st_mode)) {
            notRegular_ = true;
            errno = 0;
            return false;
        }
        lock(fd.get(), start, told, progress, kind);
        if (fs.fstat(fd.get(), &st_) != 0)
            return false;
        struct stat named {};
        if (fs.fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(named, st_)) {
            fd_.reset(fd.release());
            return true;
        }
        // The name holds another file by now, or none: a rewrite put its new
        // file in place while we waited, or the file was moved. Open the name
        // again (and wait for that file), within the same bound.
        if (Clock::now() - start >= lockWaitLimit())
            throw FileError(Failure::Changed, "open", 0);
    }
}

// Takes the lock, waiting for another holder within the bound. False when the
// file system has no such locks (some network file systems): the change check
// before the write still guards the file then.
bool TargetFile::lock(int fd, Clock::time_point start, bool& told, Progress* progress, Lock kind)
{
    FileSystem& fs = FileSystem::current();
    milliseconds pause(1);
    for (;;) {
        if (fs.flock(fd, (kind == Lock::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return false;
        const auto waited = Clock::now() - start;
        if (waited >= lockWaitLimit())
            throw FileError(Failure::Locked, "flock", EWOULDBLOCK);
        if (!told && waited >= std::chrono::seconds(1)) {
            told = true;
            if (progress != nullptr)
                progress->waitingForFile();
        }
        if (progress != nullptr && progress->cancelRequested())
            throw FileError(Failure::Cancelled, "flock", 0);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, milliseconds(50));
    }
}

bool TargetFile::isSameFile(int fd) const
{
    struct stat st {};
    return FileSystem::current().fstat(fd, &st) == 0 && sameInode(st, st_);
}

bool TargetFile::unchanged() const
{
    struct stat now {};
    if (FileSystem::current().fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return sameInode(now, st_) && now.st_size == st_.st_size && sameTime(now.st_mtim, st_.st_mtim) &&
           sameTime(now.st_ctim, st_.st_ctim);
}

void TargetFile::checkUnchanged() const
{
    if (!unchanged())
        throw FileError(Failure::Changed, "fstatat", 0);
}

bool TargetFile::acceptOwnLink()
{
    struct stat now {};
    if (FileSystem::current().fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!sameInode(now, st_) || now.st_size != st_.st_size || !sameTime(now.st_mtim, st_.st_mtim))
        return false;
    st_.st_nlink = now.st_nlink;
    st_.st_ctim = now.st_ctim;
    return true;
}

milliseconds TargetFile::lockWaitLimit()
{
    return milliseconds(lockWaitMs.load());
}

milliseconds TargetFile::setLockWaitLimit(milliseconds limit)
{
    return milliseconds(lockWaitMs.exchange(limit.count()));
}

} // namespace textops
