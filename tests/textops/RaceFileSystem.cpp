#include "tests/textops/RaceFileSystem.h"

void RaceFileSystem::maybeAct(Call c)
{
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
