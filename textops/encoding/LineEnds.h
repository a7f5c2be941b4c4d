// LineEnds: the line-end policy of a file's encoding, how its line ends are read and written, and how an append ends its line.
#pragma once

#include <string>
#include <string_view>

#include "textops/encoding/Encoding.h"

namespace textops {

// How the line ends of a file are read and written: the replace pass reads
// its lines this way, the rewrite writes them this way, and the dry run shows
// them this way.
enum class LineEnds {
    // Text mode as Windows has it: CR LF is read as one LF, and every LF is
    // stored as CR LF (a CR alone stays a CR). No file is given it: on Linux
    // it turns the LF of every rewritten line of a script or a configuration
    // file into CR LF.
    StoreLfAsCrLf,
    // Every line end (LF, CR LF, a CR, none) is read and written as it stands.
    Keep,
};

// The policy for files in `enc`: the one place where it is decided.
LineEnds lineEndsFor(const Encoding& enc);

// How an append puts its content after the file's last line. Either way the
// content's line ends are the file's own last line end (CR LF, LF or CR).
enum class AppendedLine {
    // A line end, the content, a line end: the content always follows a line
    // end of its own, so that a file that ends with one gains an empty line
    // before it; a file without any line end takes CR LF. The tool's own
    // code-page files, as it has always appended to them.
    AfterLineEnd,
    // The content as the file's new last line, with a line end before it only
    // when the last line has none; a file without any line end takes LF.
    AsLastLine,
};

// The append's shape for files in `enc`, decided beside the line-end policy.
AppendedLine appendedLineFor(const Encoding& enc);

// The line end that an append writes to a file that has none.
std::string_view defaultLineEnd(AppendedLine shape);

// The raw line [p, e) with a CR LF at its end read as one LF, whatever the
// policy (the presence check of an append takes CR LF, LF and CR alike).
std::string_view crLfAsLf(const char* p, const char* e, std::string& buffer);

} // namespace textops
