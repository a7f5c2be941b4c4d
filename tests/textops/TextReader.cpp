#include "tests/textops/TextReader.h"

#include <cerrno>
#include <cstring>

#include "textops/base/FileSystem.h"
#include "textops/base/FileError.h"

namespace textops {

TextReader::TextReader(int fd, std::size_t blockSize)
    : fd_(fd), blockSize_(blockSize), buf_(blockSize + 1)
{
}

std::string_view TextReader::next()
{
    for (;;) {
        // buf_[0] is kept free for a CR held back from the previous block.
        ssize_t got;
        do {
            got = FileSystem::current().read(fd_, buf_.data() + 1, blockSize_);
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            throw FileError(Failure::Read, "read", errno);
        if (got == 0) {
            if (pendingCr_) {
                // A CR at the very end of the file is a CR.
                pendingCr_ = false;
                buf_[0] = '\r';
                return {buf_.data(), 1};
            }
            return {};
        }
        char* begin = buf_.data() + 1;
        std::size_t n = static_cast<std::size_t>(got);
        if (pendingCr_) {
            buf_[0] = '\r';
            --begin;
            ++n;
            pendingCr_ = false;
        }
        // A CR at the end of the block may be the first half of a CR LF pair:
        // hold it back until the next byte is known.
        if (begin[n - 1] == '\r') {
            pendingCr_ = true;
            --n;
        }
        char* out = begin;
        const char* p = begin;
        const char* end = begin + n;
        while (const void* hit = std::memchr(p, '\r', static_cast<std::size_t>(end - p))) {
            const char* cr = static_cast<const char*>(hit);
            std::size_t len = static_cast<std::size_t>(cr - p);
            if (out != p)
                std::memmove(out, p, len);
            out += len;
            if (cr + 1 < end && cr[1] == '\n') {
                p = cr + 1; // drop the CR of a CR LF pair
            } else {
                *out++ = '\r';
                p = cr + 1;
            }
        }
        std::size_t tail = static_cast<std::size_t>(end - p);
        if (out != p)
            std::memmove(out, p, tail);
        out += tail;
        if (out > begin)
            return {begin, static_cast<std::size_t>(out - begin)};
        // The block held only a CR that is now held back: read on.
    }
}

} // namespace textops
