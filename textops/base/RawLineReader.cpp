// RawLineReader: a file read in large blocks of whole lines as they are on disk.
#include "textops/base/RawLineReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "textops/base/Reads.h"

namespace textops {

namespace {

// Index one past the last line end in buf[0, n) that is certainly complete, or 0.
// A CR in the very last byte may be the first half of a CR LF pair whose LF is
// still unread, so it does not count.
std::size_t wholeLinesEnd(const char* buf, std::size_t n)
{
    std::size_t limit = n;
    for (;;) {
        const char* lf = static_cast<const char*>(::memrchr(buf, '\n', limit));
        const char* from = lf ? lf + 1 : buf;
        const char* cr = static_cast<const char*>(::memrchr(from, '\r', static_cast<std::size_t>(buf + limit - from)));
        const char* last = cr ? cr : lf;
        if (!last)
            return 0;
        const std::size_t pos = static_cast<std::size_t>(last - buf);
        if (*last == '\r' && pos == n - 1) {
            limit = pos;
            continue;
        }
        return pos + 1;
    }
}

} // namespace

RawLineReader::RawLineReader(int fd, std::size_t blockSize, ByteSource* source)
    : fd_(fd), source_(source), blockSize_(blockSize < 1 ? 1 : blockSize)
{
}

RawLineReader::~RawLineReader()
{
    std::free(buf_.data);
}

void RawLineReader::reserve(Buffer& b, std::size_t size)
{
    // Grown by half at least, so that a long line is not moved once a block;
    // given back when far larger than needed (after a long line).
    std::size_t capacity = b.capacity;
    if (capacity < size)
        capacity = std::max(size, capacity + capacity / 2);
    else if (capacity > 4 * (size + blockSize_))
        capacity = size;
    if (capacity == b.capacity)
        return;
    // realloc keeps the bytes that fit: never fewer than the `size` that are wanted.
    char* p = static_cast<char*>(std::realloc(b.data, capacity));
    if (p == nullptr)
        throw std::bad_alloc();
    b.data = p;
    b.capacity = capacity;
}

std::string_view RawLineReader::next()
{
    // Move what was not handed out yet (an unfinished line) to the front.
    if (consumed_ > 0) {
        std::memmove(buf_.data, buf_.data + consumed_, used_ - consumed_);
        used_ -= consumed_;
        consumed_ = 0;
    }
    for (;;) {
        if (eof_) {
            consumed_ = used_;
            return {buf_.data, used_};
        }
        reserve(buf_, used_ + blockSize_);
        const std::size_t got = source_ != nullptr ? source_->read(buf_.data + used_, blockSize_)
                                                   : readSome(fd_, buf_.data + used_, blockSize_);
        if (got == 0) {
            eof_ = true;
            continue;
        }
        // Only the bytes not looked at yet can hold a line end (and a CR that
        // was the last byte last time, whose partner may just have come).
        const std::size_t from = used_ > 0 ? used_ - 1 : 0;
        used_ += got;
        total_ += static_cast<std::uint64_t>(got);
        lastByte_ = buf_.data[used_ - 1];
        const std::size_t found = wholeLinesEnd(buf_.data + from, used_ - from);
        if (found > 0) {
            consumed_ = from + found;
            return {buf_.data, consumed_};
        }
        // Not one whole line yet: read on behind it.
    }
}

} // namespace textops
