/*
 * Each overridden call counts itself through maybeAct and then goes to the base FileSystem
 * unchanged, so the action runs once, just before the nth call of the chosen kind.
 */
#include "tests/textops/RaceFileSystem.h"

void RaceFileSystem::maybeAct(Call c)
{
    // Only calls of the chosen kind advance the count. With nth 2, the first such call returns
    // here and the second fires.
    if (c != call_ || fired_ || ++seen_ < nth_)
        return;
    // Marked first: the action may run an operation of its own through this
    // file system.
    fired_ = true;
    action_();
}

ssize_t RaceFileSystem::read(int fd, void* buf, size_t count)
{
    maybeAct(Call::Read);
    return FileSystem::read(fd, buf, count);
}

int RaceFileSystem::fsync(int fd)
{
    maybeAct(Call::Fsync);
    return FileSystem::fsync(fd);
}

int RaceFileSystem::flock(int fd, int operation)
{
    maybeAct(Call::Flock);
    return FileSystem::flock(fd, operation);
}

ssize_t RaceFileSystem::write(int fd, const void* buf, size_t count)
{
    maybeAct(Call::Write);
    return FileSystem::write(fd, buf, count);
}

ssize_t RaceFileSystem::writev(int fd, const struct iovec* iov, int iovcnt)
{
    // writev also counts as Write, so either form can be the nth write.
    maybeAct(Call::Write);
    return FileSystem::writev(fd, iov, iovcnt);
}

int RaceFileSystem::renameat(int fromDir, const char* from, int toDir, const char* to)
{
    maybeAct(Call::Rename);
    return FileSystem::renameat(fromDir, from, toDir, to);
}
