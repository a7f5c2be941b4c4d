/*
 * Turns text into bytes with CR LF line ends and hands them on in large blocks. write(),
 * writeDiskLines() and put() split their input at LF and pass each piece to writeRaw(), which
 * fills a fixed buffer. flush() and emit() pass what is buffered to the sink and count it in
 * written_. A writer built on a descriptor hands its bytes to an inner sink that calls writeAll().
 * Bytes stay in the buffer until it overflows or flush() is called.
 */
#include "textops/TextWriter.h"

#include <cerrno>
#include <cstring>

#include "textops/FileSystem.h"
#include "textops/IoError.h"

namespace textops {

void writeAll(int fd, const char* data, std::size_t n)
{
    // Loops until every byte is out, because write(2) may take only part of a request; an
    // interrupted call (EINTR) is simply retried.
    while (n > 0) {
        ssize_t w = FileSystem::current().write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            throw IoError("write", errno);
        }
        // A return of 0 moves nothing, so the loop would never end; it is reported as a full disk.
        if (w == 0)
            throw IoError("write", ENOSPC);
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

// The buffer is never smaller than 2 bytes, so a CR LF pair can always be buffered whole.
TextWriter::TextWriter(ByteSink& sink, std::size_t blockSize)
    : fdSink_(-1), sink_(sink), buf_(blockSize < 2 ? 2 : blockSize)
{
}

// fdSink_ is declared before sink_, so it is built first and sink_ may refer to it.
TextWriter::TextWriter(int fd, std::size_t blockSize) : fdSink_(fd), sink_(fdSink_), buf_(blockSize < 2 ? 2 : blockSize)
{
}

void TextWriter::emit(const char* data, std::size_t n)
{
    sink_.write(data, n);
    written_ += n;
}

void TextWriter::writeRaw(const char* data, std::size_t n)
{
    // With an 8-byte buffer holding 6 bytes, 3 more bytes flush the 6 and are then buffered; 10
    // bytes flush and go straight to the sink unbuffered.
    if (n > buf_.size() - used_) {
        flush();
        if (n >= buf_.size()) {
            emit(data, n);
            return;
        }
    }
    std::memcpy(buf_.data() + used_, data, n);
    used_ += n;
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
        // For "a\r\nb\nc", the first LF follows a CR and is skipped; at the second, "a\r\nb" is
        // written from `from`, then CR LF.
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
    // The bytes after the last lone LF are written as they stand, with any CR LF pairs and a final
    // unended line.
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
    if (used_ == 0)
        return;
    std::size_t n = used_;
    // used_ is cleared before emit(), so after a throwing emit() those bytes are not written again
    // by a later flush.
    used_ = 0;
    emit(buf_.data(), n);
}

} // namespace textops
