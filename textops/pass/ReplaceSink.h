// ReplaceSink: what a replace pass tells of the lines of a file, for a sink that writes them or one that describes them.
#pragma once

#include <cstdint>
#include <string_view>

namespace textops {

// A line in which a replace pass replaced something.
struct ChangedLine {
    // Its number in the file (the first is 1); 0 when the sink asked for none.
    std::uint64_t number = 0;
    // The line as read from the file, its line end included.
    std::string_view raw;
    // The line as replaced, in two pieces one after the other, in the form
    // the pass reads lines in (under LineEnds::StoreLfAsCrLf its CR LF is one
    // LF). It can hold more than one line when the replacement brings line ends.
    std::string_view replaced[2];
    // The replacements made in it.
    std::int64_t count = 0;
};

// Hears, in the order of the file, what a replace pass (textops/pass/LinePass.h)
// made of every line: the rewrite's writer (textops/pass/RewriteSink.h) and the dry
// run (textops/pass/PreviewSink.h) are the two sinks of the one pass. The lines a
// sink is handed (unchanged(), ChangedLine::raw) stay valid until the next
// endOfBlock(); the new text of a changed line (ChangedLine::replaced) only
// until the next call, so a sink that keeps it copies it. A sink stops the
// pass by throwing.
class ReplaceSink {
public:
    virtual ~ReplaceSink() = default;

    // Whether changed() is to be told line numbers, which cost the pass a look
    // at every line.
    virtual bool wantsLineNumbers() const = 0;

    // Whole raw lines in which nothing was replaced, as read (the first bytes
    // of the file can be its byte-order mark). With `asStored`, they hold no
    // line end that the file's line-end policy changes.
    virtual void unchanged(std::string_view lines, bool asStored) = 0;

    // A line in which something was replaced.
    virtual void changed(const ChangedLine& line) = 0;

    // The end of a block of the file: what was handed over since the last one
    // goes away.
    virtual void endOfBlock() = 0;
};

} // namespace textops
