#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace textops {

// Every system call that the engine makes on files goes through the current
// FileSystem. The default one is plain POSIX; a test installs its own to make a
// write, a rename or a close fail on demand.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t read(int fd, void* buf, size_t count);
    virtual ssize_t pread(int fd, void* buf, size_t count, off_t offset);
    virtual ssize_t write(int fd, const void* buf, size_t count);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int fstat(int fd, struct stat* st);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fchown(int fd, uid_t uid, gid_t gid);
    virtual int ftruncate(int fd, off_t length);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);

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
