// Reads: reading at an offset or on from where the file stands (a read that a signal does not cut short), and a path resolved.
#include "textops/base/Reads.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "textops/base/FileError.h"
#include "textops/base/FileSystem.h"

namespace textops {

std::size_t readAt(int fd, char* buf, std::size_t n, off_t offset)
{
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = FileSystem::current().pread(fd, buf + got, n - got, offset + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            throw FileError(Failure::Read, "read", errno);
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

std::size_t readSome(int fd, char* buf, std::size_t n)
{
    ssize_t got;
    do {
        got = FileSystem::current().read(fd, buf, n);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        throw FileError(Failure::Read, "read", errno);
    return static_cast<std::size_t>(got);
}

bool resolvedPath(const std::string& path, std::string& resolved)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return false;
    resolved = real;
    std::free(real);
    return true;
}

} // namespace textops
