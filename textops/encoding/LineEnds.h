// LineEnds: the line-end policy of a file's encoding, how its line ends are read and written.
#pragma once

#include <string>
#include <string_view>

#include "textops/encoding/Encoding.h"

namespace textops {

// How the line ends of a file are read and written: the replace pass reads
// its lines this way, the rewrite and the append write them this way, and the
// dry run shows them this way.
enum class LineEnds {
    // The tool's own text files, read and written as text: CR LF is read as
    // one LF, and every LF is stored as CR LF (a CR alone stays a CR).
    StoreLfAsCrLf,
    // Every line end (LF, CR LF, a CR, none) is read and written as it stands.
    Keep,
};

// The policy for files in `enc`: the one place where it is decided.
LineEnds lineEndsFor(const Encoding& enc);

// The raw line [p, e) as the policy reads it: under StoreLfAsCrLf its CR LF
// is one LF. `buffer` holds it when it differs from the bytes read.
std::string_view readForm(LineEnds lineEnds, const char* p, const char* e, std::string& buffer);

// The raw line [p, e) with a CR LF at its end read as one LF, whatever the
// policy (the presence check of an append takes CR LF, LF and CR alike).
std::string_view crLfAsLf(const char* p, const char* e, std::string& buffer);

} // namespace textops
