/*
 * Wraps each file system call so that a chosen kind of call fails with a set errno, passing
 * everything else through to the real FileSystem. Each wrapper asks trip() whether this call is
 * the one to fail. trip() counts only calls of the configured kind and fires from the nth of them.
 * After a ShortWrite fires, diskFull_ makes every later write and writev fail. writtenFds_ records
 * descriptors with a full write so that close() can fault only those.
 */
#include "tests/textops/FaultyFileSystem.h"

#include <fcntl.h>

#include <cerrno>
#include <vector>

// Example: nth 3, times 2: calls 1 and 2 pass, 3 and 4 fail, 5 passes because fired_ has reached
// times_. Once fired out, seen_ stops counting.
bool FaultyFileSystem::trip(Call c)
{
    if (c != call_ || fired_ >= times_)
        return false;
    // seen_ counts only calls of the configured kind, so calls of other kinds never move the nth.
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
    // With call_ == Create, trip(Call::Open) returns false, so only the O_CREAT check can fire.
    // With call_ == Open, every open counts, whether it creates a file or not.
    if (trip(Call::Open) || ((flags & O_CREAT) && trip(Call::Create)))
        return failed();
    return FileSystem::open(path, flags, mode);
}

int FaultyFileSystem::openat(int dirfd, const char* name, int flags, mode_t mode)
{
    if (trip(Call::Open) || ((flags & O_CREAT) && trip(Call::Create)))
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
    // Set by an earlier short write: from then on every write, on any descriptor, fails as on a
    // full disk.
    if (diskFull_) {
        errno = ENOSPC;
        return -1;
    }
    // The short write itself returns the real result for half the bytes. A count of 1 writes 0
    // bytes. The descriptor is not added to writtenFds_.
    if (call_ == Call::ShortWrite && trip(Call::ShortWrite)) {
        diskFull_ = true;
        return FileSystem::write(fd, buf, count / 2);
    }
    if (trip(Call::Write))
        return failed();
    // Only writes that went through mark the descriptor. A failed or short write leaves it
    // unmarked, so its close is not a CloseWritten candidate.
    writtenFds_.insert(fd);
    return FileSystem::write(fd, buf, count);
}

// A write of several pieces fails, or stops short, as one write of their bytes would.
ssize_t FaultyFileSystem::writev(int fd, const struct iovec* iov, int iovcnt)
{
    if (diskFull_) {
        errno = ENOSPC;
        return -1;
    }
    if (call_ == Call::ShortWrite && trip(Call::ShortWrite)) {
        diskFull_ = true;
        size_t total = 0;
        for (int k = 0; k < iovcnt; ++k)
            total += iov[k].iov_len;
        // The first half of the bytes, whichever pieces they are in.
        std::vector<struct iovec> half;
        size_t left = total / 2;
        for (int k = 0; k < iovcnt && left > 0; ++k) {
            const size_t take = iov[k].iov_len < left ? iov[k].iov_len : left;
            half.push_back({iov[k].iov_base, take});
            left -= take;
        }
        // A total under 2 bytes leaves nothing to write; 0 is returned without a real call.
        if (half.empty())
            return 0;
        return FileSystem::writev(fd, half.data(), static_cast<int>(half.size()));
    }
    if (trip(Call::Write))
        return failed();
    writtenFds_.insert(fd);
    return FileSystem::writev(fd, iov, iovcnt);
}

int FaultyFileSystem::fsync(int fd)
{
    if (trip(Call::Fsync))
        return failed();
    return FileSystem::fsync(fd);
}

// Only the flushing thread makes this call, and only it counts Flush calls.
int FaultyFileSystem::fdatasync(int fd)
{
    if (trip(Call::Flush))
        return failed();
    return FileSystem::fdatasync(fd);
}

int FaultyFileSystem::close(int fd)
{
    const bool written = writtenFds_.erase(fd) > 0;
    // The real close runs first, so even a faulted close releases the descriptor and the erase
    // above keeps writtenFds_ in step.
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
