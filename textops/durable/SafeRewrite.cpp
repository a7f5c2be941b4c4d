#include "textops/durable/SafeRewrite.h"

#include <fcntl.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "textops/FileError.h"
#include "textops/durable/FileSystem.h"
#include "textops/durable/TextWriter.h"
#include "textops/durable/WorkFileNames.h"

namespace textops {

namespace {

// A flush in the background every this many bytes, so that the final fsync
// finds most of the file on the disk already.
std::uint64_t flushEvery = std::uint64_t{8} << 20;

#if defined(__linux__)
// The inode flags that chattr(1) lets an owner set on a file, which a new file
// can carry over: secure deletion, undelete, compression, synchronous
// updates, no dump, no access time, data journalling, no tail merging, no
// copy on write, no compression. Immutable and append-only are left out: such
// a file is never rewritten.
constexpr int kCarriedFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL | FS_NOATIME_FL |
                              FS_JOURNAL_DATA_FL | FS_NOTAIL_FL | FS_NOCOW_FL | FS_NOCOMP_FL;
#else
constexpr int kCarriedFlags = 0;
#endif

[[noreturn]] void fail(Failure failure, const char* call, int error)
{
    throw FileError(failure, call, error);
}

// Creates a work file in `folder`: "tempKiv.txt", or, when that name is taken,
// the first free "tempKivN.txt". Created exclusively, so that no existing
// file (and no symbolic link) is ever opened, emptied or removed.
int createWorkFile(int folder, std::string& name)
{
    for (int n = 0; n < 10000; ++n) {
        name = workFileName(n);
        const int fd = FileSystem::current().openat(folder, name.c_str(),
                                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// True when no other user can rename, replace or remove entries of the
// folder open at `fd`: it is ours or root's, and neither its group nor others
// may write it. Only such a current folder may hold a work file; in any other
// one, someone could put a file of theirs under the work file's name while it
// is written, and the rename would then give them the file.
bool folderIsPrivate(int fd)
{
    struct stat st {};
    if (FileSystem::current().fstat(fd, &st) != 0)
        return false;
    return (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// True when `name` in `folder` is still the very file `st` describes (not a
// link, nor another file put under that name meanwhile).
bool nameHolds(int folder, const std::string& name, const struct stat& st)
{
    struct stat now {};
    if (FileSystem::current().fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// Makes a rename in `folder` durable. Some file systems refuse fsync on a
// folder, and a folder we may only pass through cannot be opened for it; the
// rename itself has already happened, so neither is an error.
void syncFolder(int folder)
{
    FileSystem& fs = FileSystem::current();
    const int fd = fs.openat(folder, ".", O_RDONLY | O_DIRECTORY, 0);
    if (fd >= 0) {
        fs.fsync(fd);
        fs.close(fd);
    }
}

// The names of a file's extended attributes; none where it has none or the
// file system keeps none.
std::vector<std::string> attributeNames(int fd)
{
    FileSystem& fs = FileSystem::current();
    std::vector<std::string> names;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = fs.flistxattr(fd, nullptr, 0);
        if (size <= 0)
            return names;
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t got = fs.flistxattr(fd, list.data(), list.size());
        if (got < 0 && errno == ERANGE)
            continue; // one was added meanwhile
        for (ssize_t i = 0; i < got; i += static_cast<ssize_t>(std::strlen(list.data() + i)) + 1)
            names.emplace_back(list.data() + i);
        return names;
    }
    return names;
}

// The value of an attribute; false when it cannot be read.
bool attributeValue(int fd, const std::string& name, std::vector<char>& value)
{
    FileSystem& fs = FileSystem::current();
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = fs.fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<std::size_t>(size) + 1);
        const ssize_t got = fs.fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

// The extended attributes that hold a file's access control lists.
bool isAccessList(const std::string& name)
{
    return name.rfind("system.posix_acl_", 0) == 0;
}

// Gives the new file exactly the old one's extended attributes, as far as we
// may. The access control list must come out exactly: a new file takes its
// folder's default list, which would let others in that the old file kept
// out. Other attributes that cannot be set or removed (a security label, say)
// are left as they are. Fails as `failure`.
void copyAttributes(int to, int from, Failure failure)
{
    FileSystem& fs = FileSystem::current();
    const std::vector<std::string> old = attributeNames(from);
    for (const std::string& name : old) {
        std::vector<char> value;
        if (!attributeValue(from, name, value))
            continue;
        if (fs.fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0 && isAccessList(name))
            fail(failure, "fsetxattr", errno);
    }
    for (const std::string& name : attributeNames(to)) {
        if (std::find(old.begin(), old.end(), name) != old.end())
            continue;
        if (fs.fremovexattr(to, name.c_str()) != 0 && errno != ENODATA && isAccessList(name))
            fail(failure, "fremovexattr", errno);
    }
}

// Gives the new, still empty file the old one's inode flags and drops the ones
// it took from its folder, where the file system has them and we may; some
// (compression, no copy on write) only take on an empty file.
void copyFlags(int to, int from)
{
    FileSystem& fs = FileSystem::current();
    int oldFlags = 0;
    int newFlags = 0;
    if (fs.getFlags(from, &oldFlags) != 0 || fs.getFlags(to, &newFlags) != 0)
        return;
    const int wanted = (newFlags & ~kCarriedFlags) | (oldFlags & kCarriedFlags);
    if (wanted != newFlags)
        fs.setFlags(to, wanted); // best effort: a flag that only a privileged user may set stays off
}

// Gives the new file the old one's extended attributes, owner, group and
// permission bits, as far as we may. Fails as `failure`.
void copyOwnerAndMode(int to, const TargetFile& from, Failure failure)
{
    FileSystem& fs = FileSystem::current();
    const struct stat& st = from.stat();
    copyAttributes(to, from.fd(), failure);
    if (::geteuid() == 0) {
        if (fs.fchown(to, st.st_uid, st.st_gid) != 0)
            fail(failure, "fchown", errno);
    } else {
        // Without root the file stays ours, but it keeps its group when we
        // belong to it; otherwise it takes our group, as any new file would.
        fs.fchown(to, static_cast<uid_t>(-1), st.st_gid);
    }
    // After fchown, since a change of owner clears the set-user-id bits; and
    // after the access list, whose mask it sets from the group bits.
    if (fs.fchmod(to, st.st_mode & 07777) != 0)
        fail(failure, "fchmod", errno);
}

// Removes a file when the scope ends, unless released first, and also when
// a signal ends the process meanwhile.
class RemoveOnExit {
public:
    RemoveOnExit(int folder, std::string name) : folder_(folder), name_(std::move(name)) { onSignal_.set(folder_, name_); }
    ~RemoveOnExit()
    {
        if (!name_.empty())
            FileSystem::current().unlinkat(folder_, name_.c_str(), 0); // best effort: the operation already failed
    }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;
    void release()
    {
        name_.clear();
        onSignal_.clear();
    }

private:
    int folder_;
    std::string name_;
    InterruptCleanup onSignal_;
};

// A new hidden file ".tempKiv-<random><suffix>" in `folder`, to be removed on
// a signal or unless `remove` is released; sets `name`. Fails as `failure`.
UniqueFd createHiddenCopy(int folder, const char* suffix, Failure failure, std::string& name,
                          std::unique_ptr<RemoveOnExit>& remove)
{
    FileSystem& fs = FileSystem::current();
    UniqueFd copy;
    SignalsHeldBack held;
    std::random_device rd;
    for (int attempt = 0; attempt < 100 && !copy.valid(); ++attempt) {
        name = hiddenFileName(rd(), suffix);
        copy.reset(fs.openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600));
        if (!copy.valid() && errno != EEXIST)
            break;
    }
    if (!copy.valid())
        fail(failure, "open", errno);
    remove = std::make_unique<RemoveOnExit>(folder, name);
    return copy;
}

// Copies the whole content of the file open at `from`, from its start
// whatever its offset, to `to`. Fails as `failure`.
void copyContent(int from, int to, Failure failure)
{
    FileSystem& fs = FileSystem::current();
    std::vector<char> buf(1 << 20);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = fs.pread(from, buf.data(), buf.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(failure, "read", errno);
        if (got == 0)
            break;
        writeAll(to, buf.data(), static_cast<std::size_t>(got), failure);
        offset += got;
    }
}

// A copy of the old content under a new hidden name in the file's folder,
// with the old file's owner, permissions, attributes and modification time,
// flushed to the disk. Sets `name`, and `removeCopy` to remove it unless released.
void copyForBackup(const TargetFile& target, std::string& name, std::unique_ptr<RemoveOnExit>& removeCopy)
{
    FileSystem& fs = FileSystem::current();
    UniqueFd copy = createHiddenCopy(target.folder(), ".bak", Failure::Backup, name, removeCopy);
    copyContent(target.fd(), copy.get(), Failure::Backup);
    copyOwnerAndMode(copy.get(), target, Failure::Backup);
    const struct timespec times[2] = {target.stat().st_atim, target.stat().st_mtim};
    ::futimens(copy.get(), times); // best effort: the content is what the backup is for
    if (fs.fsync(copy.get()) != 0)
        fail(Failure::Backup, "fsync", errno);
    if (!copy.closeChecked())
        fail(Failure::Backup, "close", errno);
}

} // namespace

SafeRewrite::SafeRewrite(TargetFile& target, const FileOptions& options)
    : target_(target), workName_(textops::workFileName(0)), workFileName_(workName_), backupSuffix_(options.backupSuffix),
      flushGroup_(options.flushGroup), besideFile_(options.workFileBesideFile)
{
}

// The work file's content on the disk, before it takes the file's name.
int SafeRewrite::flushWork()
{
    return flushGroup_ != nullptr ? flushGroup_->flush(work_.get()) : FileSystem::current().fsync(work_.get());
}

// A rename in `folder` made durable: now, for one file on its own; with a
// flush group, by a shared flush that the caller waits for (flushTicket())
// before it reports the file done.
void SafeRewrite::folderChanged(int folder)
{
    if (flushGroup_ != nullptr)
        flushTicket_ = flushGroup_->note(folder);
    else
        syncFolder(folder);
}

SafeRewrite::~SafeRewrite()
{
    discard();
}

void SafeRewrite::open()
{
    FileSystem& fs = FileSystem::current();
    // A signal between creating the work file and registering it for removal
    // would leave it behind: hold such signals back meanwhile.
    SignalsHeldBack held;
    auto inCurrentFolder = [&] {
        currentFolder_.reset(fs.open(".", O_PATH | O_DIRECTORY, 0));
        if (currentFolder_.valid() && folderIsPrivate(currentFolder_.get())) {
            work_.reset(createWorkFile(currentFolder_.get(), workName_));
            workFolder_ = currentFolder_.get();
            workFileName_ = workName_;
        }
    };
    auto inFilesFolder = [&] {
        work_.reset(createWorkFile(target_.folder(), workName_));
        workFolder_ = target_.folder();
        workFileName_ = (target_.folderPath() == "/" ? "" : target_.folderPath()) + "/" + workName_;
    };
    if (besideFile_) {
        inFilesFolder();
        if (!work_.valid())
            inCurrentFolder();
    } else {
        inCurrentFolder();
        // The current folder may be one we cannot write ("/", a launcher's):
        // the file's own folder serves as well.
        if (!work_.valid())
            inFilesFolder();
    }
    if (!work_.valid())
        fail(Failure::WorkFile, "open", errno);
    workExists_ = true;
    if (fs.fstat(work_.get(), &workStat_) != 0)
        fail(Failure::WorkFile, "fstat", errno);
    onSignal_.set(workFolder_, workName_);
    copyFlags(work_.get(), target_.fd());
    flush_ = std::make_unique<BackgroundFlush>(work_.get());
}

std::uint64_t SafeRewrite::setFlushEvery(std::uint64_t bytes)
{
    const std::uint64_t previous = flushEvery;
    flushEvery = bytes;
    return previous;
}

void SafeRewrite::write(const char* data, std::size_t n)
{
    writeAll(work_.get(), data, n, Failure::WorkFile);
    written_ += n;
    flushMeanwhile();
}

void SafeRewrite::writeParts(const std::string_view* parts, std::size_t count)
{
    writePartsAll(work_.get(), parts, count, Failure::WorkFile);
    for (std::size_t k = 0; k < count; ++k)
        written_ += parts[k].size();
    flushMeanwhile();
}

void SafeRewrite::flushMeanwhile()
{
    // A flush in the background that failed fails the rewrite now.
    if (const int error = flush_->failed())
        fail(Failure::WorkFile, "fsync", error);
    if (written_ - flushedTo_ < flushEvery)
        return;
    flush_->request();
    flushedTo_ = written_;
}

void SafeRewrite::discard()
{
    flush_.reset(); // its thread uses the work file
    work_.reset();
    if (workExists_) {
        // Best effort: nothing is made of the work file. A file that someone
        // else put under its name is theirs, and stays.
        if (nameHolds(workFolder_, workName_, workStat_))
            FileSystem::current().unlinkat(workFolder_, workName_.c_str(), 0);
        workExists_ = false;
    }
    onSignal_.clear();
}

// The last look before the rename: the name must still hold the file that was
// read, as it was read. Another program may have written to it, or moved it
// away and put another file or a link in its place.
void SafeRewrite::checkUnchanged() const
{
    if (!target_.unchanged())
        fail(Failure::Changed, "fstatat", 0);
}

void SafeRewrite::commit()
{
    FileSystem& fs = FileSystem::current();
    if (const int error = flush_->finish())
        fail(Failure::WorkFile, "fsync", error);
    if (flushWork() != 0)
        fail(Failure::WorkFile, "fsync", errno);

    // The file is replaced by renaming, which only asks for a writable
    // folder; but a file that may not be written (read-only, immutable)
    // must not change either. Opening it for writing, without emptying
    // it, asks exactly that, of the very file that was read.
    {
        UniqueFd probe(target_.openAt(O_WRONLY | O_NONBLOCK, 0));
        if (!probe.valid()) {
            if (errno == ENOENT || errno == ELOOP)
                fail(Failure::Changed, "open", errno); // moved away, or a link in its place
            fail(Failure::NotWritable, "open", errno);
        }
        if (!target_.isSameFile(probe.get()))
            fail(Failure::Changed, "open", 0);
    }
    copyOwnerAndMode(work_.get(), target_, Failure::Commit);
    if (!work_.closeChecked())
        fail(Failure::Commit, "close", errno);

    makeBackup();

    bool renamed = false;
    if (workStat_.st_dev == target_.stat().st_dev) {
        checkUnchanged();
        checkWorkFile();
        if (fs.renameat(workFolder_, workName_.c_str(), target_.folder(), target_.name().c_str()) == 0) {
            renamed = true;
            workExists_ = false;
            onSignal_.clear();
        } else if (errno != EXDEV) {
            fail(Failure::Commit, "rename", errno);
        }
        // EXDEV: two mounts of one file system, which a rename cannot cross either.
    }
    if (!renamed)
        commitByCopy();
    folderChanged(target_.folder());
}

// The work file is renamed by its name: that name must still hold the file
// that was written, not one that someone else put there meanwhile.
void SafeRewrite::checkWorkFile() const
{
    if (!nameHolds(workFolder_, workName_, workStat_))
        fail(Failure::WorkFileReplaced, "fstatat", 0);
}

// Another file system: a rename cannot cross it, so the work file is copied
// beside the file first, and that copy is renamed.
void SafeRewrite::commitByCopy()
{
    FileSystem& fs = FileSystem::current();
    UniqueFd in(fs.openat(workFolder_, workName_.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY, 0));
    if (!in.valid())
        fail(Failure::Commit, "open", errno);
    struct stat inStat {};
    if (fs.fstat(in.get(), &inStat) != 0)
        fail(Failure::Commit, "fstat", errno);
    if (inStat.st_dev != workStat_.st_dev || inStat.st_ino != workStat_.st_ino)
        fail(Failure::WorkFileReplaced, "open", 0);
    std::string copyName;
    std::unique_ptr<RemoveOnExit> removeCopy;
    UniqueFd copy = createHiddenCopy(target_.folder(), ".tmp", Failure::Commit, copyName, removeCopy);
    copyFlags(copy.get(), target_.fd());
    copyContent(in.get(), copy.get(), Failure::Commit);
    copyOwnerAndMode(copy.get(), target_, Failure::Commit);
    if (fs.fsync(copy.get()) != 0)
        fail(Failure::Commit, "fsync", errno);
    struct stat copyStat {};
    if (fs.fstat(copy.get(), &copyStat) != 0)
        fail(Failure::Commit, "fstat", errno);
    if (!copy.closeChecked())
        fail(Failure::Commit, "close", errno);
    checkUnchanged();
    if (!nameHolds(target_.folder(), copyName, copyStat))
        fail(Failure::WorkFileReplaced, "fstatat", 0);
    if (fs.renameat(target_.folder(), copyName.c_str(), target_.folder(), target_.name().c_str()) != 0)
        fail(Failure::Commit, "rename", errno);
    removeCopy->release();
}

// Gives the old file the backup's name too, before the new content takes the
// file's: a hard link to the very file that was read (by its descriptor, so
// never to another file that took its name meanwhile), made under a hidden
// temporary name and renamed onto the backup's name, which replaces an older
// backup in one step. Where the file system has no hard links, a flushed copy
// of the old content takes the link's place. The folder is flushed after the
// rename, so that no crash can keep the new content's rename without it.
void SafeRewrite::makeBackup()
{
    if (backupSuffix_.empty())
        return;
    FileSystem& fs = FileSystem::current();
    const int folder = target_.folder();
    const std::string backup = backupName(target_.name(), backupSuffix_);
    // Linking a descriptor directly needs a privilege; through /proc it needs none.
    const std::string self = "/proc/self/fd/" + std::to_string(target_.fd());
    auto linkOld = [&](const std::string& name) {
        if (fs.linkat(target_.fd(), "", folder, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        return fs.linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };

    // Nothing is made of a file that another program changed meanwhile.
    checkUnchanged();
    std::string tempName;
    std::unique_ptr<RemoveOnExit> removeTemp;
    bool linked = false;
    {
        SignalsHeldBack held;
        std::random_device rd;
        for (int attempt = 0; attempt < 100; ++attempt) {
            tempName = hiddenFileName(rd(), ".bak");
            if (linkOld(tempName)) {
                removeTemp = std::make_unique<RemoveOnExit>(folder, tempName);
                linked = true;
                break;
            }
            if (errno != EEXIST)
                break; // no hard links here (or none to this file): a copy serves
        }
    }
    if (!removeTemp)
        copyForBackup(target_, tempName, removeTemp);
    if (fs.renameat(folder, tempName.c_str(), folder, backup.c_str()) != 0)
        fail(Failure::Backup, "rename", errno);
    removeTemp->release();
    // The backup's name must be on the disk before the new content takes the
    // file's: flushed now, with others' flushes where there is a group.
    if (flushGroup_ != nullptr) {
        UniqueFd dir(fs.openat(folder, ".", O_RDONLY | O_DIRECTORY, 0));
        if (dir.valid())
            flushGroup_->flush(dir.get()); // as syncFolder(): a folder that refuses it is no error
    } else {
        syncFolder(folder);
    }
    // The link changed the file's status-change time, which the check before
    // the rename would take for another program's change.
    if (linked && !target_.acceptOwnLink())
        fail(Failure::Changed, "fstatat", 0);
}

} // namespace textops
