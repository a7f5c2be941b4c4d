// StdinSpool: standard input kept in a temporary file for a filter, and the file written out when it is done.
#include "cli/StdinSpool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "textops/base/TemporaryFile.h"

namespace cli {

namespace {

// Writes all of `n` bytes, again after a signal or a short write.
bool writeAllTo(int fd, const char* data, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Copies `from` to its end into `to`; false, errno set, on a failure of either.
bool copyAll(int from, int to)
{
    std::vector<char> buf(std::size_t{1} << 20);
    for (;;) {
        const ssize_t got = ::read(from, buf.data(), buf.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!writeAllTo(to, buf.data(), static_cast<std::size_t>(got)))
            return false;
    }
}

} // namespace

StdinSpool::StdinSpool() : folder_(textops::temporaryFolder()) {}

StdinSpool::~StdinSpool()
{
    if (!path_.empty())
        ::unlink(path_.c_str()); // nothing to tell: the run is over
}

bool StdinSpool::fill(int fd)
{
    std::string name = folder_ + "/tarn-stdin-XXXXXX";
    int file = -1;
    {
        // Registered for removal before a signal can end the process.
        textops::SignalsHeldBack held;
        file = ::mkostemp(name.data(), O_CLOEXEC);
        if (file >= 0) {
            path_ = name;
            onSignal_.set(path_);
        }
    }
    if (file < 0) {
        error_ = errno;
        return false;
    }
    const bool ok = copyAll(fd, file);
    error_ = ok ? 0 : errno;
    if (::close(file) != 0 && ok) {
        error_ = errno;
        return false;
    }
    return ok;
}

bool StdinSpool::copyTo(int fd)
{
    const int file = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        error_ = errno;
        return false;
    }
    const bool ok = copyAll(file, fd);
    error_ = ok ? 0 : errno;
    ::close(file);
    return ok;
}

} // namespace cli
