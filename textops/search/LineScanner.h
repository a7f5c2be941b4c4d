// LineScanner: a file read in blocks of whole raw lines, cut into runs without a candidate and candidate lines.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "textops/base/RawLineReader.h"

namespace textops {

// Where the raw line that starts at `p` ends: one past its line end (LF, the
// LF of CR LF, or a CR alone), or `end` for a final line without one.
const char* rawLineEnd(const char* p, const char* end);

// Start of the line that holds `pos`: just after the last line end in [p, pos).
const char* lineStartBefore(const char* p, const char* pos);

// True when `lines` (whole raw lines from the start of one) hold no NUL byte
// and, with `textMode`, no LF without a CR before it: then every line that is
// not replaced goes out exactly as it is on disk.
bool asOnDisk(std::string_view lines, bool textMode);

// Reads a file in blocks of whole raw lines and finds the lines that a search
// text can be in, so that only those are looked at closely.
class LineScanner {
public:
    // Whether a line is a candidate when the search text is anywhere in it
    // (replace), or only when the line begins with it (the presence check).
    enum class Where { Anywhere, LineStart };

    // `blockSize`: how many bytes each read asks for (RawLineReader). Reads
    // `fd`, or `source` in its place when one is given.
    LineScanner(int fd, Where where, std::size_t blockSize = RawLineReader::kDefaultBlockSize,
                ByteSource* source = nullptr)
        : reader_(fd, blockSize, source), where_(where)
    {
    }

    // The next block of whole raw lines; empty at the end of the file. Throws
    // FileError (Failure::Read) when a read fails.
    std::string_view nextBlock() { return reader_.next(); }

    // At the end: true when the file is empty or ends with a line end, so that
    // an empty final line follows the last one.
    bool endsWithLineEnd() const { return reader_.endsWithLineEnd(); }

    // Goes through `block` in order: `plain(lines)` for each run of whole raw
    // lines that holds no candidate, `line(p, e, c)` for each raw line [p, e)
    // that does, c being the first place in it where a match may start.
    // `next(p, end)` finds the first place at or after p, in the block that
    // ends at `end`, where a match may start (`end` for none).
    template <class Next, class Plain, class Line>
    void scan(std::string_view block, Next&& next, Plain&& plain, Line&& line);

    // `line(p, e)` for every raw line of `block`.
    template <class Line>
    static void eachLine(std::string_view block, Line&& line);

private:
    RawLineReader reader_;
    Where where_;
};

template <class Next, class Plain, class Line>
void LineScanner::scan(std::string_view block, Next&& next, Plain&& plain, Line&& line)
{
    const char* p = block.data();
    const char* const end = p + block.size();
    if (where_ == Where::LineStart) {
        const char* from = p;
        while (from < end) {
            const char* c = next(from, end);
            if (c == end)
                break;
            if (c == p || c[-1] == '\n' || c[-1] == '\r') {
                if (c > from)
                    plain(std::string_view(from, static_cast<std::size_t>(c - from)));
                const char* e = rawLineEnd(c, end);
                line(c, e, c);
                from = e;
            } else {
                from = c + 1;
            }
        }
        // `from` may stand inside a line here; the presence check never looks at plain lines.
        return;
    }
    while (p < end) {
        const char* cand = next(p, end);
        const char* lineStart = cand == end ? end : lineStartBefore(p, cand);
        if (lineStart > p) {
            plain(std::string_view(p, static_cast<std::size_t>(lineStart - p)));
            p = lineStart;
        }
        if (p == end)
            break;
        const char* e = rawLineEnd(p, end);
        line(p, e, cand < e ? cand : p);
        p = e;
    }
}

template <class Line>
void LineScanner::eachLine(std::string_view block, Line&& line)
{
    const char* p = block.data();
    const char* const end = p + block.size();
    while (p < end) {
        const char* e = rawLineEnd(p, end);
        line(p, e);
        p = e;
    }
}

} // namespace textops
