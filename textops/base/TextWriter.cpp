// TextWriter: bytes written in large blocks, with in-place pieces and one writev, and LF stored as CR LF where asked.
#include "textops/base/TextWriter.h"

#include <limits.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>

#include "textops/base/FileError.h"
#include "textops/base/FileSystem.h"

namespace textops {

namespace {

// The bytes that a write call took; 0 when a signal interrupted it before it
// wrote anything and it is to be made again. Throws `failure` when it failed,
// and with ENOSPC for a write that took nothing.
std::size_t written(ssize_t w, Failure failure)
{
    if (w < 0) {
        const int error = errno;
        if (error == EINTR)
            return 0;
        throw FileError(failure, "write", error);
    }
    if (w == 0)
        throw FileError(failure, "write", ENOSPC);
    return static_cast<std::size_t>(w);
}

} // namespace

void writeAll(int fd, const char* data, std::size_t n, Failure failure)
{
    while (n > 0) {
        const std::size_t w = written(FileSystem::current().write(fd, data, n), failure);
        data += w;
        n -= w;
    }
}

void writePartsAll(int fd, const std::string_view* parts, std::size_t count, Failure failure)
{
    std::size_t k = 0;    // the piece being written
    std::size_t done = 0; // of its bytes, so many are written
    struct iovec iov[IOV_MAX];
    while (k < count) {
        int n = 0;
        for (std::size_t j = k; j < count && n < IOV_MAX; ++j) {
            const std::size_t skip = j == k ? done : 0;
            if (parts[j].size() == skip)
                continue;
            iov[n].iov_base = const_cast<char*>(parts[j].data() + skip);
            iov[n].iov_len = parts[j].size() - skip;
            ++n;
        }
        if (n == 0)
            return;
        // Past the pieces written whole, into the one written in part.
        std::size_t left = written(FileSystem::current().writev(fd, iov, n), failure);
        while (k < count && left >= parts[k].size() - done) {
            left -= parts[k].size() - done;
            done = 0;
            ++k;
        }
        done += left;
    }
}

TextWriter::TextWriter(ByteSink& sink, std::size_t blockSize)
    : fdSink_(-1), sink_(sink), buf_(blockSize < 2 ? 2 : blockSize)
{
}

TextWriter::TextWriter(int fd, std::size_t blockSize)
    : fdSink_(fd), sink_(fdSink_), buf_(blockSize < 2 ? 2 : blockSize)
{
}

void TextWriter::emit(const char* data, std::size_t n)
{
    sink_.write(data, n);
    written_ += n;
}

void TextWriter::writeRaw(const char* data, std::size_t n)
{
    if (n == 0)
        return;
    if (n > buf_.size() - used_) {
        flush();
        if (n >= buf_.size()) {
            emit(data, n);
            return;
        }
    }
    std::memcpy(buf_.data() + used_, data, n);
    if (!pieces_.empty() && pieces_.back().data == nullptr && pieces_.back().offset + pieces_.back().size == used_)
        pieces_.back().size += n;
    else
        pieces_.push_back({nullptr, used_, n});
    used_ += n;
    if (pieces_.size() >= kMaxPieces)
        flush();
}

void TextWriter::writeAsIsInPlace(std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (!pieces_.empty() && pieces_.back().data != nullptr &&
        pieces_.back().data + pieces_.back().size == bytes.data())
        pieces_.back().size += bytes.size();
    else
        pieces_.push_back({bytes.data(), 0, bytes.size()});
    if (pieces_.size() >= kMaxPieces)
        flush();
}

void TextWriter::write(std::string_view text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char* lf = hit ? static_cast<const char*>(hit) : end;
        writeRaw(p, static_cast<std::size_t>(lf - p));
        if (!hit)
            break;
        writeRaw("\r\n", 2);
        p = lf + 1;
    }
}

void TextWriter::writeDiskLines(std::string_view lines)
{
    const char* begin = lines.data();
    const char* p = begin;
    const char* end = p + lines.size();
    const char* from = p;
    while (p < end) {
        const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!hit)
            break;
        const char* lf = static_cast<const char*>(hit);
        // An LF at the start of a line is a lone LF: a CR before it would have
        // made the two one line end of the line before.
        if (lf == begin || lf[-1] != '\r') {
            writeRaw(from, static_cast<std::size_t>(lf - from));
            writeRaw("\r\n", 2);
            from = lf + 1;
        }
        p = lf + 1;
    }
    writeRaw(from, static_cast<std::size_t>(end - from));
}

void TextWriter::put(char c)
{
    if (c == '\n')
        writeRaw("\r\n", 2);
    else
        writeRaw(&c, 1);
}

void TextWriter::flush()
{
    if (pieces_.empty())
        return;
    parts_.clear();
    std::uint64_t total = 0;
    for (const Piece& p : pieces_) {
        parts_.emplace_back(p.data != nullptr ? p.data : buf_.data() + p.offset, p.size);
        total += p.size;
    }
    pieces_.clear();
    used_ = 0;
    if (parts_.size() == 1)
        sink_.write(parts_[0].data(), parts_[0].size());
    else
        sink_.writeParts(parts_.data(), parts_.size());
    written_ += total;
}

} // namespace textops
