// FileSystem: the seam through which the engine makes every system call on files, which a test can make fail.
#include "textops/base/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif

#include <cerrno>
#include <cstdio>

namespace textops {

namespace {
FileSystem defaultFileSystem;
// Calls go to the default until install() swaps in another file system; the pointer is a plain
// global with no locking.
FileSystem* currentFileSystem = &defaultFileSystem;
} // namespace

// Every descriptor opened here gets O_CLOEXEC whatever flags the caller passes, so programs it
// starts do not inherit the descriptor.
int FileSystem::open(const char* path, int flags, mode_t mode) { return ::open(path, flags | O_CLOEXEC, mode); }
int FileSystem::openat(int dirfd, const char* name, int flags, mode_t mode)
{
    return ::openat(dirfd, name, flags | O_CLOEXEC, mode);
}
// Each wrapper returns the system call's own result and leaves errno as the call set it; callers
// check for -1 themselves.
ssize_t FileSystem::read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }
ssize_t FileSystem::pread(int fd, void* buf, size_t count, off_t offset) { return ::pread(fd, buf, count, offset); }
ssize_t FileSystem::write(int fd, const void* buf, size_t count) { return ::write(fd, buf, count); }
ssize_t FileSystem::writev(int fd, const struct iovec* iov, int iovcnt) { return ::writev(fd, iov, iovcnt); }
int FileSystem::fsync(int fd) { return ::fsync(fd); }
int FileSystem::fdatasync(int fd) { return ::fdatasync(fd); }
// syncfs() flushes the whole file system that holds `fd`, not just that file.
int FileSystem::syncfs(int fd) { return ::syncfs(fd); }
int FileSystem::syncFileRange(int fd, off_t offset, off_t nbytes, unsigned int flags)
{
    return ::sync_file_range(fd, offset, nbytes, flags);
}
int FileSystem::fstatfs(int fd, struct statfs* st) { return ::fstatfs(fd, st); }
int FileSystem::close(int fd) { return ::close(fd); }
int FileSystem::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int FileSystem::fstatat(int dirfd, const char* name, struct stat* st, int flags)
{
    return ::fstatat(dirfd, name, st, flags);
}
int FileSystem::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileSystem::fchown(int fd, uid_t uid, gid_t gid) { return ::fchown(fd, uid, gid); }
int FileSystem::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int FileSystem::renameat(int fromDir, const char* from, int toDir, const char* to)
{
    return ::renameat(fromDir, from, toDir, to);
}
// renameat2() accepts flags such as RENAME_NOREPLACE and RENAME_EXCHANGE, which plain renameat()
// lacks.
int FileSystem::renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    return ::renameat2(fromDir, from, toDir, to, flags);
}
int FileSystem::unlinkat(int dirfd, const char* name, int flags) { return ::unlinkat(dirfd, name, flags); }
int FileSystem::linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    return ::linkat(fromDir, from, toDir, to, flags);
}
ssize_t FileSystem::readlinkat(int dirfd, const char* name, char* buf, size_t size)
{
    return ::readlinkat(dirfd, name, buf, size);
}
// Wraps getdents64(), so `buf` receives 64-bit directory entry records.
ssize_t FileSystem::getdents(int fd, void* buf, size_t size) { return ::getdents64(fd, buf, size); }
int FileSystem::flock(int fd, int operation) { return ::flock(fd, operation); }
ssize_t FileSystem::flistxattr(int fd, char* list, size_t size) { return ::flistxattr(fd, list, size); }
ssize_t FileSystem::fgetxattr(int fd, const char* name, void* value, size_t size)
{
    return ::fgetxattr(fd, name, value, size);
}
int FileSystem::fsetxattr(int fd, const char* name, const void* value, size_t size, int flags)
{
    return ::fsetxattr(fd, name, value, size, flags);
}
int FileSystem::fremovexattr(int fd, const char* name) { return ::fremovexattr(fd, name); }

#if defined(FS_IOC_GETFLAGS) && defined(FS_IOC_SETFLAGS)
// The inode flags, such as immutable or append-only, are read into and written from an int through
// ioctl.
int FileSystem::getFlags(int fd, int* flags) { return ::ioctl(fd, FS_IOC_GETFLAGS, flags); }
int FileSystem::setFlags(int fd, int flags) { return ::ioctl(fd, FS_IOC_SETFLAGS, &flags); }
#else
// A system without inode flags: as a file system that keeps none.
int FileSystem::getFlags(int, int*)
{
    // ENOTTY is what ioctl reports for a request a file does not support, so callers see a file
    // system that keeps no flags.
    errno = ENOTTY;
    return -1;
}
// Setting flags fails the same way that reading them does.
int FileSystem::setFlags(int fd, int) { return getFlags(fd, nullptr); }
#endif

FileSystem& FileSystem::current() { return *currentFileSystem; }

FileSystem* FileSystem::install(FileSystem* fs)
{
    // Returns the file system installed before, or nullptr if the default was in use, so passing
    // the result back restores the earlier state; nullptr restores the default. install(&a) gives
    // nullptr, install(&b) gives &a, and install(nullptr) gives &b.
    FileSystem* previous = currentFileSystem == &defaultFileSystem ? nullptr : currentFileSystem;
    currentFileSystem = fs ? fs : &defaultFileSystem;
    return previous;
}

} // namespace textops
