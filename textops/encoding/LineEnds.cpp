// LineEnds: the line-end policy of a file's encoding, how its line ends are read and written.
#include "textops/encoding/LineEnds.h"

namespace textops {

LineEnds lineEndsFor(const Encoding& enc)
{
    // Code-page files are the tool's own text files and are rewritten as
    // text; a UTF-8 file keeps every byte that is not replaced.
    return enc.fastPath() != Encoding::FastPath::Utf8 ? LineEnds::StoreLfAsCrLf : LineEnds::Keep;
}

std::string_view readForm(LineEnds lineEnds, const char* p, const char* e, std::string& buffer)
{
    if (lineEnds == LineEnds::StoreLfAsCrLf)
        return crLfAsLf(p, e, buffer);
    return std::string_view(p, static_cast<std::size_t>(e - p));
}

std::string_view crLfAsLf(const char* p, const char* e, std::string& buffer)
{
    if (e - p >= 2 && e[-1] == '\n' && e[-2] == '\r') {
        buffer.assign(p, static_cast<std::size_t>(e - p - 2));
        buffer.push_back('\n');
        return buffer;
    }
    return std::string_view(p, static_cast<std::size_t>(e - p));
}

} // namespace textops
