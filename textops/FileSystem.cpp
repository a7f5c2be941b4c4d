/*
 * Forwards each FileSystem call to the matching POSIX function and keeps one process-wide pointer
 * to the file system in force, starting at a built-in default; install() swaps that pointer and
 * current() returns what it points to.
 */
#include "textops/FileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace textops {

namespace {
FileSystem defaultFileSystem;
FileSystem* currentFileSystem = &defaultFileSystem;
} // namespace

// O_CLOEXEC is always added, so no descriptor opened here passes into a program started with exec.
int FileSystem::open(const char* path, int flags, mode_t mode) { return ::open(path, flags | O_CLOEXEC, mode); }
ssize_t FileSystem::read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }
ssize_t FileSystem::pread(int fd, void* buf, size_t count, off_t offset) { return ::pread(fd, buf, count, offset); }
ssize_t FileSystem::write(int fd, const void* buf, size_t count) { return ::write(fd, buf, count); }
int FileSystem::fsync(int fd) { return ::fsync(fd); }
int FileSystem::close(int fd) { return ::close(fd); }
int FileSystem::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int FileSystem::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileSystem::fchown(int fd, uid_t uid, gid_t gid) { return ::fchown(fd, uid, gid); }
int FileSystem::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int FileSystem::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSystem::unlink(const char* path) { return ::unlink(path); }

FileSystem& FileSystem::current() { return *currentFileSystem; }

FileSystem* FileSystem::install(FileSystem* fs)
{
    // The default is returned as null, so installing the returned value restores exactly what was
    // in force before.
    FileSystem* previous = currentFileSystem == &defaultFileSystem ? nullptr : currentFileSystem;
    currentFileSystem = fs ? fs : &defaultFileSystem;
    return previous;
}

} // namespace textops
