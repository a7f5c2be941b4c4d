// ReplacementTemplate: the replacement of a regular expression, parsed once: text, group references and case conversion.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace textops {

// The replacement of a regular expression, parsed once and checked against
// the pattern's groups before any file is touched:
//     $1 ${1}   group 1 (any number; $12 is group 12)    $0   the whole match
//     ${name}   the group of that name                   $$   a dollar sign
//     \n \r \t  line feed, carriage return, tab           \\   a backslash
//     \U \L     what follows in upper / lower case (Unicode's one-to-one
//               mapping), until \E or the other one       \E   as it stands again
// A backslash before any other character that is not an ASCII letter or
// digit (punctuation, a Chinese character) stands for it. Anything else after
// '$' or '\' (such as "\1", sed's way to name a group) is refused, as is a
// group the pattern does not have: a replacement never silently drops what
// the user meant.
class ReplacementTemplate {
public:
    enum class Case { AsIs, Upper, Lower };

    struct Piece {
        // Text, case already converted, in UTF-8: when `groups` is empty.
        std::string text;
        // A group reference: its number, or for a name every group of that
        // name (the first that took part in the match is used).
        std::vector<std::uint32_t> groups;
        Case conversion = Case::AsIs;

        bool isGroup() const { return !groups.empty(); }
    };

    // The groups a name stands for; empty when the pattern has none of that name.
    using GroupsNamed = std::function<std::vector<std::uint32_t>(const std::string& name)>;

    ReplacementTemplate() = default;

    // Parses `text` (UTF-8) for a pattern with `groupCount` numbered groups.
    // Throws RegexError (RegexError::Text::Replacement) with the offset of
    // the fault.
    static ReplacementTemplate parse(std::string_view text, std::uint32_t groupCount, const GroupsNamed& named);

    const std::vector<Piece>& pieces() const { return pieces_; }

private:
    std::vector<Piece> pieces_;
};

// `utf8` in upper or lower case, character by character (Unicode's simple
// mapping); bytes that are no UTF-8 stay as they are.
std::string convertCase(std::string_view utf8, ReplacementTemplate::Case conversion);

} // namespace textops
