// PassCore: what every way of finding a file's lines shares: the sink, the count, the line number, the mark's hand-off, the lines told, the blocks and the progress.
#include "textops/pass/PassCore.h"

#include <algorithm>
#include <utility>

namespace textops {

PassCore::PassCore(ReplaceSink& sink, Progress* progress, std::uint64_t total, LineCount countLines)
    : sink_(sink), progress_(progress), total_(total), countLines_(std::move(countLines)),
      numbered_(sink.wantsLineNumbers())
{
}

std::string_view PassCore::handOffMark(std::string_view block, std::size_t markBytes)
{
    if (!first_)
        return block;
    first_ = false;
    if (markBytes == 0)
        return block;
    const std::size_t mark = std::min(markBytes, block.size());
    sink_.unchanged(block.substr(0, mark), true);
    return block.substr(mark);
}

void PassCore::unchangedLines(std::string_view lines, bool asStored)
{
    if (lines.empty())
        return;
    if (numbered_)
        lineNumber_ += countLines_(lines);
    sink_.unchanged(lines, asStored);
}

void PassCore::changedLine(std::string_view raw, std::int64_t count, std::string_view first, std::string_view second)
{
    count_ += count;
    ChangedLine line;
    line.number = numbered_ ? lineNumber_ : 0;
    line.raw = raw;
    line.replaced[0] = first;
    line.replaced[1] = second;
    line.count = count;
    sink_.changed(line);
}

} // namespace textops
