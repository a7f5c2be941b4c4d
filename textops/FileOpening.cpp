/*
 * Tells whether a file opens with a UTF-16 byte-order mark by reading its first two bytes through
 * the current FileSystem.
 */
#include "textops/FileOpening.h"

#include <cerrno>

#include "textops/FileSystem.h"
#include "textops/IoError.h"

namespace textops {

bool startsWithUtf16Mark(int fd)
{
    unsigned char head[2];
    ssize_t got;
    do {
        got = FileSystem::current().pread(fd, head, 2, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        throw IoError("read", errno);
    // Shorter files never match.
    return got == 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
}

} // namespace textops
