// Utf16TextSink: a sink that hears a UTF-16 file's own bytes and hands its text in UTF-8 on, for a dry run's diff.
#include "textops/pass/Utf16TextSink.h"

#include "textops/encoding/Utf16.h"

namespace textops {

std::string_view Utf16TextSink::kept(std::string_view utf16)
{
    return held_.emplace_back(utf16ToUtf8(utf16, order_));
}

void Utf16TextSink::unchanged(std::string_view lines, bool asStored)
{
    out_.unchanged(kept(lines), asStored);
}

void Utf16TextSink::changed(const ChangedLine& line)
{
    ChangedLine text = line;
    text.raw = kept(line.raw);
    // The new text of a changed line is valid until the next call only.
    std::string replaced = utf16ToUtf8(line.replaced[0], order_);
    replaced += utf16ToUtf8(line.replaced[1], order_);
    text.replaced[0] = replaced;
    text.replaced[1] = {};
    out_.changed(text);
}

void Utf16TextSink::endOfBlock()
{
    out_.endOfBlock();
    held_.clear();
}

} // namespace textops
