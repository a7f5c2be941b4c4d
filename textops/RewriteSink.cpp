// RewriteSink: the sink of a replace pass that writes the file's new content, under its line-end policy.
#include "textops/RewriteSink.h"

namespace textops {

void RewriteSink::unchanged(std::string_view lines, bool asStored)
{
    if (asStored || lineEnds_ == LineEnds::Keep)
        writer_.writeAsIsInPlace(lines);
    else
        writer_.writeDiskLines(lines); // a lone LF becomes CR LF
}

void RewriteSink::changed(const ChangedLine& line)
{
    for (std::string_view piece : line.replaced) {
        if (lineEnds_ == LineEnds::StoreLfAsCrLf)
            writer_.write(piece);
        else
            writer_.writeAsIs(piece);
    }
}

} // namespace textops
