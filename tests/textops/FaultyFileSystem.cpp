#include "tests/textops/FaultyFileSystem.h"

#include <fcntl.h>

#include <cerrno>

bool FaultyFileSystem::trip(Call c)
{
    if (c != call_ || fired_ >= times_)
        return false;
    if (++seen_ < nth_)
        return false;
    ++fired_;
    return true;
}

int FaultyFileSystem::failed()
{
    errno = error_;
    return -1;
}

int FaultyFileSystem::open(const char* path, int flags, mode_t mode)
{
    if ((flags & O_CREAT) && trip(Call::Create))
        return failed();
    return FileSystem::open(path, flags, mode);
}

int FaultyFileSystem::openat(int dirfd, const char* name, int flags, mode_t mode)
{
    if ((flags & O_CREAT) && trip(Call::Create))
        return failed();
    return FileSystem::openat(dirfd, name, flags, mode);
}

ssize_t FaultyFileSystem::read(int fd, void* buf, size_t count)
{
    if (trip(Call::Read))
        return failed();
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
    if (trip(Call::Write))
        return failed();
    writtenFds_.insert(fd);
    return FileSystem::write(fd, buf, count);
}

int FaultyFileSystem::fsync(int fd)
{
    if (trip(Call::Fsync))
        return failed();
    return FileSystem::fsync(fd);
}

int FaultyFileSystem::close(int fd)
{
    const bool written = writtenFds_.erase(fd) > 0;
    const int result = FileSystem::close(fd);
    // Like a close that reports a delayed write error: the descriptor is gone all the same.
    if (written && trip(Call::CloseWritten))
        return failed();
    return result;
}

int FaultyFileSystem::fchmod(int fd, mode_t mode)
{
    if (trip(Call::Fchmod))
        return failed();
    return FileSystem::fchmod(fd, mode);
}

int FaultyFileSystem::fchown(int fd, uid_t uid, gid_t gid)
{
    if (trip(Call::Fchown))
        return failed();
    return FileSystem::fchown(fd, uid, gid);
}

int FaultyFileSystem::renameat(int fromDir, const char* from, int toDir, const char* to)
{
    if (trip(Call::Rename))
        return failed();
    return FileSystem::renameat(fromDir, from, toDir, to);
}

int FaultyFileSystem::fsetxattr(int fd, const char* name, const void* value, size_t size, int flags)
{
    if (trip(Call::SetAttribute))
        return failed();
    return FileSystem::fsetxattr(fd, name, value, size, flags);
}

int FaultyFileSystem::fremovexattr(int fd, const char* name)
{
    if (trip(Call::RemoveAttribute))
        return failed();
    return FileSystem::fremovexattr(fd, name);
}

int FaultyFileSystem::linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    if (trip(Call::Link))
        return failed();
    return FileSystem::linkat(fromDir, from, toDir, to, flags);
}
