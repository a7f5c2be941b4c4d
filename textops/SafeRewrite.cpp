#include "textops/SafeRewrite.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "textops/Failure.h"
#include "textops/FileSystem.h"
#include "textops/IoError.h"
#include "textops/TextWriter.h"

namespace textops {

namespace {

const char kWorkFileName[] = "tempKiv.txt";

// Asks the kernel to start writing out every this many bytes, so that the
// final fsync finds most of the file on the disk already.
constexpr std::uint64_t kWritebackEvery = std::uint64_t{8} << 20;

[[noreturn]] void fail(Failure failure, const char* call, int error)
{
    throw FileError(failure, call, error);
}

// Creates the work file in the current directory: "tempKiv.txt", or, when that
// name is taken, the first free "tempKivN.txt". Created exclusively, so that no
// existing file (and no symbolic link) is ever opened, emptied or removed.
int createWorkFile(std::string& name)
{
    for (int n = 0; n < 10000; ++n) {
        name = n == 0 ? std::string(kWorkFileName) : "tempKiv" + std::to_string(n) + ".txt";
        const int fd = FileSystem::current().open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

std::string resolvePath(const std::string& path)
{
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string resolved(real);
        std::free(real);
        return resolved;
    }
    return path;
}

std::string directoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Makes a rename in `dir` durable. Some file systems refuse fsync on a
// directory; the rename itself has already happened, so that is not an error.
void syncDirectory(const std::string& dir)
{
    FileSystem& fs = FileSystem::current();
    const int fd = fs.open(dir.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd >= 0) {
        fs.fsync(fd);
        fs.close(fd);
    }
}

// Gives the new file the old one's extended attributes (access control
// lists among them), owner, group and permission bits, as far as we may.
void copyOwnerAndMode(int fd, const std::string& from, const struct stat& st)
{
    FileSystem& fs = FileSystem::current();
    // Extended attributes are copied where the file system and our rights
    // allow; one that cannot be set (a security label, say) is left out.
    const ssize_t listSize = ::listxattr(from.c_str(), nullptr, 0);
    if (listSize > 0) {
        std::vector<char> names(static_cast<std::size_t>(listSize));
        const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
        for (ssize_t i = 0; got > 0 && i < got; i += static_cast<ssize_t>(std::strlen(names.data() + i)) + 1) {
            const char* name = names.data() + i;
            const ssize_t valueSize = ::getxattr(from.c_str(), name, nullptr, 0);
            if (valueSize < 0)
                continue;
            std::vector<char> value(static_cast<std::size_t>(valueSize) + 1);
            const ssize_t len = ::getxattr(from.c_str(), name, value.data(), value.size());
            if (len >= 0)
                ::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(len), 0);
        }
    }
    if (::geteuid() == 0) {
        if (fs.fchown(fd, st.st_uid, st.st_gid) != 0)
            fail(Failure::Commit, "fchown", errno);
    } else {
        // Without root the file stays ours, but it keeps its group when we
        // belong to it; otherwise it takes our group, as any new file would.
        fs.fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    }
    // After fchown, since a change of owner clears the set-user-id bits.
    if (fs.fchmod(fd, st.st_mode & 07777) != 0)
        fail(Failure::Commit, "fchmod", errno);
}

// Removes a file when the scope ends, unless released first, and also when
// the process is told to stop meanwhile.
class RemoveOnExit {
public:
    explicit RemoveOnExit(std::string path) : path_(std::move(path)) { onSignal_.set(path_); }
    ~RemoveOnExit()
    {
        if (!path_.empty())
            FileSystem::current().unlink(path_.c_str()); // best effort: the operation already failed
    }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;
    void release()
    {
        path_.clear();
        onSignal_.clear();
    }

private:
    std::string path_;
    InterruptCleanup onSignal_;
};

} // namespace

SafeRewrite::SafeRewrite(std::string target, const struct stat& targetStat)
    : target_(std::move(target)), targetStat_(targetStat), workName_(kWorkFileName)
{
}

SafeRewrite::~SafeRewrite()
{
    discard();
}

void SafeRewrite::open()
{
    // A stop signal between creating the work file and registering it for
    // removal would leave it behind: hold such signals back meanwhile.
    sigset_t stops, previous;
    sigemptyset(&stops);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stops, sig);
    ::pthread_sigmask(SIG_BLOCK, &stops, &previous);
    work_.reset(createWorkFile(workName_));
    const int error = errno;
    if (work_.valid()) {
        workExists_ = true;
        onSignal_.set(workName_);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!work_.valid())
        fail(Failure::WorkFile, "open", error);
}

void SafeRewrite::write(const char* data, std::size_t n)
{
    try {
        writeAll(work_.get(), data, n);
    } catch (const IoError& e) {
        fail(Failure::WorkFile, e.what(), e.error());
    }
    written_ += n;
    startWriteback();
}

void SafeRewrite::startWriteback()
{
#if defined(__linux__)
    if (written_ - writebackFrom_ < kWritebackEvery)
        return;
    // Only advice to the kernel: the final fsync reports any failure.
    ::sync_file_range(work_.get(), static_cast<off_t>(writebackFrom_), static_cast<off_t>(written_ - writebackFrom_),
                      SYNC_FILE_RANGE_WRITE);
    writebackFrom_ = written_;
#endif
}

void SafeRewrite::discard()
{
    work_.reset();
    if (workExists_) {
        FileSystem::current().unlink(workName_.c_str()); // best effort: nothing is made of the work file
        workExists_ = false;
    }
    onSignal_.clear();
}

void SafeRewrite::commit()
{
    FileSystem& fs = FileSystem::current();
    if (fs.fsync(work_.get()) != 0)
        fail(Failure::WorkFile, "fsync", errno);

    const std::string resolved = resolvePath(target_);
    const std::string dir = directoryOf(resolved);
    // The file is replaced by renaming, which only asks for a writable
    // folder; but a file that may not be written (read-only, immutable)
    // must not change either. Opening it for writing, without emptying
    // it, asks exactly that.
    {
        UniqueFd probe(fs.open(resolved.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY, 0));
        if (!probe.valid())
            fail(Failure::NotWritable, "open", errno);
    }
    struct stat workSt {};
    if (fs.fstat(work_.get(), &workSt) != 0)
        fail(Failure::Commit, "fstat", errno);
    copyOwnerAndMode(work_.get(), resolved, targetStat_);
    if (!work_.closeChecked())
        fail(Failure::Commit, "close", errno);

    bool renamed = false;
    if (workSt.st_dev == targetStat_.st_dev) {
        if (fs.rename(workName_.c_str(), resolved.c_str()) == 0) {
            renamed = true;
            workExists_ = false;
            onSignal_.clear();
        } else if (errno != EXDEV) {
            fail(Failure::Commit, "rename", errno);
        }
        // EXDEV: two mounts of one file system, which a rename cannot cross either.
    }
    if (!renamed)
        commitByCopy(resolved, dir);
    syncDirectory(dir);
}

// Another file system: a rename cannot cross it, so the work file is copied
// beside the file first, and that copy is renamed.
void SafeRewrite::commitByCopy(const std::string& resolved, const std::string& dir)
{
    FileSystem& fs = FileSystem::current();
    UniqueFd in(fs.open(workName_.c_str(), O_RDONLY | O_NOCTTY, 0));
    if (!in.valid())
        fail(Failure::Commit, "open", errno);
    std::string copyName;
    UniqueFd copy;
    std::random_device rd;
    for (int attempt = 0; attempt < 100 && !copy.valid(); ++attempt) {
        copyName = dir + "/.tempKiv-" + std::to_string(rd()) + ".tmp";
        copy.reset(fs.open(copyName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600));
        if (!copy.valid() && errno != EEXIST)
            break;
    }
    if (!copy.valid())
        fail(Failure::Commit, "open", errno);
    RemoveOnExit removeCopy(copyName);
    std::vector<char> buf(1 << 20);
    for (;;) {
        ssize_t got = fs.read(in.get(), buf.data(), buf.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(Failure::Commit, "read", errno);
        if (got == 0)
            break;
        try {
            writeAll(copy.get(), buf.data(), static_cast<std::size_t>(got));
        } catch (const IoError& e) {
            fail(Failure::Commit, e.what(), e.error());
        }
    }
    copyOwnerAndMode(copy.get(), resolved, targetStat_);
    if (fs.fsync(copy.get()) != 0)
        fail(Failure::Commit, "fsync", errno);
    if (!copy.closeChecked())
        fail(Failure::Commit, "close", errno);
    if (fs.rename(copyName.c_str(), resolved.c_str()) != 0)
        fail(Failure::Commit, "rename", errno);
    removeCopy.release();
}

} // namespace textops
