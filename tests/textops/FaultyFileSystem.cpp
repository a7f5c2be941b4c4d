#include "tests/textops/FaultyFileSystem.h"

#include <fcntl.h>

#include <cerrno>

bool FaultyFileSystem::trip(Call c)
{
    if (c != call_ || fired_)
        return false;
    if (++seen_ < nth_)
        return false;
    fired_ = true;
    return true;
}

int FaultyFileSystem::open(const char* path, int flags, mode_t mode)
{
    if ((flags & O_CREAT) && trip(Call::Create)) {
        errno = error_;
        return -1;
    }
    return FileSystem::open(path, flags, mode);
}

ssize_t FaultyFileSystem::read(int fd, void* buf, size_t count)
{
    if (trip(Call::Read)) {
        errno = error_;
        return -1;
    }
    return FileSystem::read(fd, buf, count);
}

ssize_t FaultyFileSystem::write(int fd, const void* buf, size_t count)
{
    if (diskFull_) {
        errno = ENOSPC;
        return -1;
    }
    if (call_ == Call::ShortWrite && trip(Call::ShortWrite)) {
        diskFull_ = true;
        return FileSystem::write(fd, buf, count / 2);
    }
    if (trip(Call::Write)) {
        errno = error_;
        return -1;
    }
    writtenFds_.insert(fd);
    return FileSystem::write(fd, buf, count);
}

int FaultyFileSystem::fsync(int fd)
{
    if (trip(Call::Fsync)) {
        errno = error_;
        return -1;
    }
    return FileSystem::fsync(fd);
}

int FaultyFileSystem::close(int fd)
{
    const bool written = writtenFds_.erase(fd) > 0;
    const int result = FileSystem::close(fd);
    if (written && trip(Call::CloseWritten)) {
        // Like a close that reports a delayed write error: the descriptor is gone all the same.
        errno = error_;
        return -1;
    }
    return result;
}

int FaultyFileSystem::fchmod(int fd, mode_t mode)
{
    if (trip(Call::Fchmod)) {
        errno = error_;
        return -1;
    }
    return FileSystem::fchmod(fd, mode);
}

int FaultyFileSystem::fchown(int fd, uid_t uid, gid_t gid)
{
    if (trip(Call::Fchown)) {
        errno = error_;
        return -1;
    }
    return FileSystem::fchown(fd, uid, gid);
}

int FaultyFileSystem::rename(const char* from, const char* to)
{
    if (trip(Call::Rename)) {
        errno = error_;
        return -1;
    }
    return FileSystem::rename(from, to);
}
