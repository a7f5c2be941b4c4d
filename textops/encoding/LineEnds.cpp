// LineEnds: the line-end policy of a file's encoding, how its line ends are read and written, and how an append ends its line.
#include "textops/encoding/LineEnds.h"

namespace textops {

LineEnds lineEndsFor(const Encoding&)
{
    // Every file keeps its own line ends, whatever its encoding: a rewrite
    // changes no byte outside the replaced text.
    return LineEnds::Keep;
}

AppendedLine appendedLineFor(const Encoding& enc)
{
    return enc.fastPath() != Encoding::FastPath::Utf8 ? AppendedLine::AfterLineEnd : AppendedLine::AsLastLine;
}

std::string_view defaultLineEnd(AppendedLine shape)
{
    return shape == AppendedLine::AfterLineEnd ? "\r\n" : "\n";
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
