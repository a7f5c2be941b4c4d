/*
 * Finds line boundaries in a byte buffer where LF, CR LF or a lone CR ends a line; textModeLine
 * turns a line's closing CR LF into LF, copying into the caller's buffer only then.
 */
#include "textops/LineScanner.h"

namespace textops {

const char* lineStartBefore(const char* p, const char* pos)
{
    const std::size_t n = static_cast<std::size_t>(pos - p);
    const char* lf = static_cast<const char*>(::memrchr(p, '\n', n));
    const char* from = lf ? lf + 1 : p;
    // A CR after the last LF is a later line end, so the line starts just after it.
    if (const void* cr = ::memrchr(from, '\r', static_cast<std::size_t>(pos - from)))
        return static_cast<const char*>(cr) + 1;
    return from;
}

const char* rawLineEnd(const char* p, const char* end)
{
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* limit = lf ? static_cast<const char*>(lf) : end;
    if (const void* hit = std::memchr(p, '\r', static_cast<std::size_t>(limit - p))) {
        const char* cr = static_cast<const char*>(hit);
        // A CR before the first LF ends the line sooner; when an LF follows it, both bytes belong
        // to this line's end.
        return (cr + 1 < end && cr[1] == '\n') ? cr + 2 : cr + 1;
    }
    return lf ? static_cast<const char*>(lf) + 1 : end;
}

std::string_view textModeLine(const char* p, const char* e, std::string& buffer)
{
    if (e - p >= 2 && e[-1] == '\n' && e[-2] == '\r') {
        buffer.assign(p, static_cast<std::size_t>(e - p - 2));
        buffer.push_back('\n');
        return buffer;
    }
    return std::string_view(p, static_cast<std::size_t>(e - p));
}

} // namespace textops
