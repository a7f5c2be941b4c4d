// Reads: reading at an offset or on from where the file stands (a read that a signal does not cut short), and a path resolved.
#include "textops/base/Reads.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <algorithm>

#include "textops/base/FileError.h"
#include "textops/base/FileSystem.h"

namespace textops {

// Calls pread until `n` bytes are in or the file ends, each call asking at `offset` plus what is
// already read; the file's own offset never moves.
std::size_t readAt(int fd, char* buf, std::size_t n, off_t offset, Failure failure)
{
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = FileSystem::current().pread(fd, buf + got, n - got, offset + static_cast<off_t>(got));
        // A signal that cut the call short before it read anything: the same read is made again.
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            throw FileError(failure, "read", errno);
        // End of the file: the count so far is returned, which may be short of `n`.
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

void readPieces(int fd, std::uint64_t from, std::uint64_t to, std::vector<char>& buf,
                const std::function<void(std::string_view)>& piece, Failure failure)
{
    if (buf.empty())
        buf.resize(std::size_t{64} << 10);
    while (from < to) {
        // With `to` at kToEnd the remainder is huge, so each read asks for the whole buffer; with
        // from 0, to 100000 and 64 KiB, the reads ask 65536 then 34464.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), to - from));
        const std::size_t got = readAt(fd, buf.data(), want, static_cast<off_t>(from), failure);
        if (got == 0) {
            if (to == kToEnd)
                return;
            fail(failure, "pread", EIO); // the file ended early: changed under our feet
        }
        from += got;
        piece(std::string_view(buf.data(), got));
        // A short read up to the end means the end is reached, so no further pread is made.
        if (got < want && to == kToEnd)
            return;
    }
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
    // With a null buffer realpath allocates the result, which is copied and then freed.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return false;
    resolved = real;
    std::free(real);
    return true;
}

} // namespace textops
