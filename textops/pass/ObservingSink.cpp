// ObservingSink: a sink that hands every line on to another and tells a LineObserver each changed one, numbered.
#include "textops/pass/ObservingSink.h"

#include "textops/encoding/Utf16.h"

namespace textops {

void ObservingSink::changed(const ChangedLine& line)
{
    LineChange change;
    change.number = line.number;
    change.before.assign(line.raw);
    change.after.assign(line.replaced[0]);
    change.after.append(line.replaced[1]);
    if (utf16_) {
        change.before = utf16ToUtf8(change.before, *utf16_);
        change.after = utf16ToUtf8(change.after, *utf16_);
    }
    out_.changed(line);
    observer_.lineChanged(std::move(change));
}

} // namespace textops
