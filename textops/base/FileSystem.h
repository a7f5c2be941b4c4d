// FileSystem: the seam through which the engine makes every system call on files, which a test can make fail.
#pragma once

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <sys/uio.h>

namespace textops {

// Every system call that the engine makes on files goes through the current
// FileSystem. The default one is plain POSIX; a test installs its own to make a
// write, a rename or a close fail on demand, or to change the file at a
// chosen moment the way another program would.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual int open(const char* path, int flags, mode_t mode);
    virtual int openat(int dirfd, const char* name, int flags, mode_t mode);
    virtual ssize_t read(int fd, void* buf, size_t count);
    virtual ssize_t pread(int fd, void* buf, size_t count, off_t offset);
    virtual ssize_t write(int fd, const void* buf, size_t count);
    // Writes the pieces one after the other in one call, as write(2) would write them joined.
    virtual ssize_t writev(int fd, const struct iovec* iov, int iovcnt);
    virtual int fsync(int fd);
    // Called from a thread of the engine's own (BackgroundFlush) while others run.
    virtual int fdatasync(int fd);
    // Flushes the whole file system that `fd` is on (FlushGroup); `fd` must be
    // open for reading or writing, not a path-only descriptor.
    virtual int syncfs(int fd);
    // sync_file_range(2): starts the write-back of a range of the file
    // (SYNC_FILE_RANGE_WRITE), or waits for it and tells a failed write of
    // that very file (with SYNC_FILE_RANGE_WAIT_AFTER). Neither flushes the
    // disk's cache nor the file's metadata: no barrier.
    virtual int syncFileRange(int fd, off_t offset, off_t nbytes, unsigned int flags);
    // What file system `fd` is on (its type, f_type).
    virtual int fstatfs(int fd, struct statfs* st);
    virtual int close(int fd);
    virtual int fstat(int fd, struct stat* st);
    virtual int fstatat(int dirfd, const char* name, struct stat* st, int flags);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fchown(int fd, uid_t uid, gid_t gid);
    virtual int ftruncate(int fd, off_t length);
    virtual int renameat(int fromDir, const char* from, int toDir, const char* to);
    // renameat2(2), for RENAME_EXCHANGE (two names swap their files in one
    // step) and RENAME_NOREPLACE; EINVAL where the file system has neither.
    virtual int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags);
    virtual int unlinkat(int dirfd, const char* name, int flags);
    virtual int linkat(int fromDir, const char* from, int toDir, const char* to, int flags);
    virtual ssize_t readlinkat(int dirfd, const char* name, char* buf, size_t size);
    // Reads the next entries of the folder open at `fd` into `buf` as struct
    // dirent64 records (getdents64(2)): the bytes filled, 0 at the end.
    virtual ssize_t getdents(int fd, void* buf, size_t size);
    // An advisory lock on the whole file (flock(2)): LOCK_EX, LOCK_NB, LOCK_UN.
    virtual int flock(int fd, int operation);
    virtual ssize_t flistxattr(int fd, char* list, size_t size);
    virtual ssize_t fgetxattr(int fd, const char* name, void* value, size_t size);
    virtual int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);
    virtual int fremovexattr(int fd, const char* name);
    // The file's inode flags (chattr(1): no-dump, no-atime...), where the file
    // system has them; -1 with errno ENOTTY or EOPNOTSUPP where it has none.
    virtual int getFlags(int fd, int* flags);
    virtual int setFlags(int fd, int flags);

    // The file system in force; never null.
    static FileSystem& current();
    // Installs `fs` (null restores the default) and returns the previous one.
    static FileSystem* install(FileSystem* fs);
};

// Installs a file system for the lifetime of a scope.
class ScopedFileSystem {
public:
    explicit ScopedFileSystem(FileSystem& fs) : previous_(FileSystem::install(&fs)) {}
    ~ScopedFileSystem() { FileSystem::install(previous_); }
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

private:
    FileSystem* previous_;
};

} // namespace textops
