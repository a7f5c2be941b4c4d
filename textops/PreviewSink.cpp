// PreviewSink: the sink of a replace pass that describes the changes of a dry run to a ChangeObserver.
#include "textops/PreviewSink.h"

namespace textops {

void PreviewSink::changed(const ChangedLine& line)
{
    const std::string_view before = readForm(lineEnds_, line.raw.data(), line.raw.data() + line.raw.size(), before_);
    after_.assign(line.replaced[0]);
    after_.append(line.replaced[1]);
    observer_.lineChanged(enc_, line.number, before, after_);
}

} // namespace textops
