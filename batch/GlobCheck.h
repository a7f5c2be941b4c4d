// globProblem(): what is wrong with a file-name pattern that fnmatch(3) would take without a word.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace batch {

// What is wrong with a file-name pattern (fnmatch(3) syntax). fnmatch itself
// takes such a pattern without a word: a '[' without its ']' as a '[' itself,
// so "[*.py" matches only a name that starts with "[" and ends in "*.py", and a
// pattern the user mistyped would silently select no file, or leave out none.
// (A '[' meant as itself is written "\[".)
struct GlobProblem {
    enum class Kind {
        None,
        OpenBracket,       // a '[' without its closing ']'
        OpenClass,         // a "[:", "[." or "[=" inside brackets without its closing pair
        TrailingBackslash, // a '\' with nothing after it to escape
    };
    Kind kind = Kind::None;
    std::size_t at = 0; // the character (from 1) where the problem starts
    char classMark = 0; // ':', '.' or '=' for OpenClass

    explicit operator bool() const { return kind != Kind::None; }
};

GlobProblem globProblem(std::string_view glob);

// The problem in a few words, in English (tarn-cli):
// "'[' at character 1 has no closing ']'"; empty for none.
std::string globProblemText(const GlobProblem& problem);

} // namespace batch
