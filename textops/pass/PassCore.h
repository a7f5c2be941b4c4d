// PassCore: what every way of finding a file's lines shares: the sink, the count, the line number, the mark's hand-off, the lines told, the blocks and the progress.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "textops/base/Progress.h"
#include "textops/pass/ReplaceSink.h"

namespace textops {

// The core of a replace pass. A way of finding lines (the line pass, the
// whole-file pass, the UTF-16 pass in the file's own bytes) only finds them
// and replaces in them; it tells the core, in the order of the file, which
// lines stayed and which changed, and the core numbers them, counts the
// replacements and tells the sink (textops/pass/ReplaceSink.h), so that the
// rewrite and the dry run hear every pass alike.
class PassCore {
public:
    // How many lines a run of bytes holds, for a sink that wants them
    // numbered: the way of finding lines knows its line ends.
    using LineCount = std::function<std::uint64_t(std::string_view lines)>;

    // `total`: the file's size, for the progress report.
    PassCore(ReplaceSink& sink, Progress* progress, std::uint64_t total, LineCount countLines);

    // Whether lines are numbered: counting them costs a look at every line.
    bool numbered() const { return numbered_; }

    // The first bytes of the file hold its byte-order mark (`markBytes` long):
    // it stays, told as it is, and is no part of the first line. Returns the
    // block without it; later blocks as they are.
    std::string_view handOffMark(std::string_view block, std::size_t markBytes);

    // Whole lines in which nothing was replaced (they are numbered here).
    // With `asStored`, they hold no line end that the file's policy changes.
    void unchangedLines(std::string_view lines, bool asStored);

    // One line is looked at on its own: it takes the next number. Then it is
    // told by unchangedLine() or changedLine().
    void nextLine() { ++lineNumber_; }
    void unchangedLine(std::string_view line, bool asStored) { sink_.unchanged(line, asStored); }
    // The line `raw` with `count` replacements; its new text in two pieces
    // (valid until the next call).
    void changedLine(std::string_view raw, std::int64_t count, std::string_view first, std::string_view second = {});

    // The end of a block: what was handed to the sink goes away.
    void endOfBlock() { sink_.endOfBlock(); }
    // `bytes` more of the file were read; may throw Failure::Cancelled.
    void read(std::uint64_t bytes) { reportRead(progress_, done_, bytes, total_); }
    // Bytes of the file read so far, as told by read().
    std::uint64_t bytesRead() const { return done_; }

    // The replacements made.
    std::int64_t count() const { return count_; }

private:
    ReplaceSink& sink_;
    Progress* progress_;
    std::uint64_t total_;
    LineCount countLines_;
    bool numbered_;
    bool first_ = true;
    std::uint64_t lineNumber_ = 0;
    std::uint64_t done_ = 0;
    std::int64_t count_ = 0;
};

} // namespace textops
