// PreviewSink: the sink of a replace pass that describes a dry run's changes as a unified diff.
#include "textops/pass/PreviewSink.h"

namespace textops {

template <class Tell>
void PreviewSink::written(std::string_view old, Tell&& tell)
{
    capture_.bytes.clear();
    tell();
    writer_.endOfBlock(); // out of the writer's buffer
    hunks_.changed(offset_, old, capture_.bytes);
    offset_ += old.size();
}

void PreviewSink::unchanged(std::string_view lines, bool asStored)
{
    if (asStored || lineEnds_ == LineEnds::Keep) {
        // Written as they were read.
        hunks_.same(offset_, lines);
        offset_ += lines.size();
        return;
    }
    written(lines, [&] { writer_.unchanged(lines, asStored); });
}

void PreviewSink::changed(const ChangedLine& line)
{
    written(line.raw, [&] { writer_.changed(line); });
}

} // namespace textops
