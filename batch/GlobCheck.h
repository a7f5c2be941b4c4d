#pragma once

#include <string>
#include <string_view>

namespace batch {

// What is wrong with a file-name pattern (fnmatch(3) syntax), in a few words
// ("'[' at character 1 has no closing ']'"); empty when nothing is. fnmatch
// itself takes such a pattern without a word and matches nothing with it, so
// a pattern the user mistyped would silently select no file, or leave out
// none.
std::string globProblem(std::string_view glob);

} // namespace batch
