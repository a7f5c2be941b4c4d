// RequiredLiteral: text that every match of a regular expression holds, read cautiously from the pattern, to find candidate lines fast.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "textops/encoding/Encoding.h"

namespace textops {

// Runs of characters (UTF-8) that every match of `pattern` holds, each run
// as one piece of text: the literal characters at the top level of the
// pattern that no quantifier makes optional ("foo\d+bar" holds "foo" and
// "bar"). Groups, classes and escapes are passed over; an alternation at the
// top level, options set in the pattern ("(?i)", "(?x)"), verbs ("(*...)")
// or anything not understood give no runs at all: the runs only ever
// narrow down the lines worth a search, never decide a match.
std::vector<std::string> requiredLiterals(std::string_view pattern);

// The longest piece of `runs` that a search of a file's raw bytes in `enc`
// can look for and never miss, in the form a CandidateFinder takes
// (upper-cased when case is ignored); empty when there is none. In a code
// page only ASCII is looked for (its bytes are the same in the file); when
// case is ignored, only characters whose other cases are ASCII too (not 'k'
// and 's', which the Kelvin sign and the long s also match) or that have
// no case (Chinese characters, in UTF-8).
std::string candidateNeedle(const std::vector<std::string>& runs, bool matchCase, const Encoding& enc);

} // namespace textops
