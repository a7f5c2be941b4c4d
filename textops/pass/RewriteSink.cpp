// RewriteSink: the sink of a replace pass that writes the file's new content, under its line-end policy.
#include "textops/pass/RewriteSink.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "textops/base/FileError.h"
#include "textops/base/Reads.h"

namespace textops {

void RewriteSink::writeUnchanged(std::string_view lines, bool asStored)
{
    if (asStored || lineEnds_ == LineEnds::Keep)
        writer_.writeAsIsInPlace(lines);
    else
        writer_.writeDiskLines(lines); // a lone LF becomes CR LF
}

void RewriteSink::unchanged(std::string_view lines, bool asStored)
{
    if (started_)
        writeUnchanged(lines, asStored);
    else
        skipped_ += lines.size();
}

// The first change: what is written from now on needs a place, and the lines
// before it are read again from the file, which the pass holds open, and
// written as unchanged() would have written them.
void RewriteSink::start()
{
    started_ = true;
    start_();
    std::vector<char> buf(std::size_t{1} << 16);
    std::uint64_t at = 0;
    std::size_t held = 0; // a CR kept back from the last read, at buf[0]
    while (at < skipped_) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(buf.size() - held, skipped_ - at));
        const std::size_t got = again_ != nullptr ? again_->read(buf.data() + held, want)
                                                  : readAt(source_, buf.data() + held, want, static_cast<off_t>(at));
        if (got == 0)
            throw FileError(Failure::Read, "pread", EIO); // the file ended early: changed under our feet
        at += got;
        std::size_t n = held + got;
        // A CR at the end of a read may be the first half of a CR LF: it goes
        // with the next read, so that the LF is never taken for a lone one.
        held = at < skipped_ && buf[n - 1] == '\r' ? 1 : 0;
        n -= held;
        // Not in place: the buffer is read into again before the next flush.
        if (lineEnds_ == LineEnds::Keep)
            writer_.writeAsIs(std::string_view(buf.data(), n));
        else
            writer_.writeDiskLines(std::string_view(buf.data(), n));
        if (held)
            buf[0] = '\r';
    }
}

void RewriteSink::changed(const ChangedLine& line)
{
    if (!started_)
        start();
    for (std::string_view piece : line.replaced) {
        if (lineEnds_ == LineEnds::StoreLfAsCrLf)
            writer_.write(piece);
        else
            writer_.writeAsIs(piece);
    }
}

} // namespace textops
