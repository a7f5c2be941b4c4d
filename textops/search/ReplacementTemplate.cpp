// ReplacementTemplate: the replacement of a regular expression, parsed once: text, group references and case conversion.
#include "textops/search/ReplacementTemplate.h"

#include "textops/encoding/Iconv.h"
#include "textops/encoding/UnicodeLower.h"
#include "textops/encoding/UnicodeUpper.h"
#include "textops/search/RegexError.h"

namespace textops {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAsciiAlnum(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

[[noreturn]] void refuse(const std::string& message, std::size_t offset)
{
    throw RegexError(RegexError::Text::Replacement, message, offset);
}

// The number written in `digits`, or a number beyond any group when it is too long to hold.
std::uint32_t groupNumber(std::string_view digits)
{
    // Stops at 1000000 once the running value passes it, so a long run of digits cannot overflow;
    // for example "99999999999" yields 1000000, which is above any group count and is then refused
    // as a group the pattern does not have.
    std::uint32_t n = 0;
    for (char c : digits) {
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
        if (n > 1000000)
            return 1000000;
    }
    return n;
}

// For example, a count of 1 gives "the pattern has 1 group" and 0 gives "the pattern has no
// groups".
std::string groupsHad(std::uint32_t count)
{
    if (count == 0)
        return "the pattern has no groups";
    return "the pattern has " + std::to_string(count) + (count == 1 ? " group" : " groups");
}

} // namespace

ReplacementTemplate ReplacementTemplate::parse(std::string_view text, std::uint32_t groupCount,
                                               const GroupsNamed& named)
{
    // Plain text gathers in `literal` until a group reference or a case switch ends it. It is then
    // stored as one text piece, converted with the case in force at that moment.
    ReplacementTemplate t;
    Case conversion = Case::AsIs;
    std::string literal;
    auto endLiteral = [&] {
        if (!literal.empty()) {
            Piece piece;
            piece.text = convertCase(literal, conversion);
            t.pieces_.push_back(std::move(piece));
            literal.clear();
        }
    };
    // Pending text is flushed first so pieces keep the order of the written replacement. A group
    // keeps the conversion in force, to be applied to its matched text later, while text is
    // converted now.
    auto addGroups = [&](std::vector<std::uint32_t> groups) {
        endLiteral();
        Piece piece;
        piece.groups = std::move(groups);
        piece.conversion = conversion;
        t.pieces_.push_back(std::move(piece));
    };

    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '$') {
            const std::size_t at = i;
            // "$$" is checked before the group forms, so "$$1" gives a dollar sign followed by
            // "1", not group 1.
            if (i + 1 < text.size() && text[i + 1] == '$') {
                literal += '$';
                i += 2;
                continue;
            }
            std::string_view reference;
            bool braced = false;
            // Digits are read greedily: "$12" is group 12, never group 1 followed by "2".
            if (i + 1 < text.size() && isDigit(text[i + 1])) {
                std::size_t e = i + 1;
                while (e < text.size() && isDigit(text[e]))
                    ++e;
                reference = text.substr(i + 1, e - i - 1);
                i = e;
            } else if (i + 1 < text.size() && text[i + 1] == '{') {
                // The first '}' closes the reference and everything between is taken as it stands,
                // so "${12}" is group 12 and "${a b}" is looked up as the name "a b".
                const std::size_t close = text.find('}', i + 2);
                if (close == std::string_view::npos)
                    refuse("'${' is not closed by '}'", at);
                reference = text.substr(i + 2, close - i - 2);
                if (reference.empty())
                    refuse("'${}' names no group", at);
                braced = true;
                i = close + 1;
            } else if (i + 1 < text.size() && (isAsciiAlnum(text[i + 1]) || text[i + 1] == '_')) {
                // $name: a name runs on over letters, digits and '_' ($1a is
                // group 1 and then "a", since a name starts with no digit).
                std::size_t e = i + 1;
                while (e < text.size() && (isAsciiAlnum(text[e]) || text[e] == '_'))
                    ++e;
                reference = text.substr(i + 1, e - i - 1);
                i = e;
            } else {
                refuse("'$' must be followed by a group number, a name, {name} or '$' (write $$ for a dollar sign)", at);
            }
            // The reference is never empty here, since each branch above takes at least one
            // character or refuses. An all-digit reference, braced or not, is a number, and $0
            // always passes because 0 never exceeds the count.
            bool number = true;
            for (char d : reference)
                number = number && isDigit(d);
            if (number) {
                const std::uint32_t n = groupNumber(reference);
                if (n > groupCount) {
                    const std::string written = braced ? "${" + std::string(reference) + "}" : "$" + std::string(reference);
                    std::string message = written + " refers to group " + std::to_string(n) + ", but " + groupsHad(groupCount);
                    // For example, "$12" with 3 groups: its first digit 1 is a group, so the
                    // message suggests "${1}2".
                    if (!braced && reference.size() > 1 && groupNumber(reference.substr(0, 1)) <= groupCount)
                        message += " (for group " + std::string(reference.substr(0, 1)) + " followed by digits, write ${" +
                                   std::string(reference.substr(0, 1)) + "}" + std::string(reference.substr(1)) + ")";
                    refuse(message, at);
                }
                addGroups({n});
                continue;
            }
            // "$1a" never gets here because the digit branch takes it as group 1 then "a". A
            // braced "${1a}" does get here and is looked up as a name.
            std::vector<std::uint32_t> groups = named(std::string(reference));
            if (groups.empty())
                refuse((braced ? "${" + std::string(reference) + "}" : "$" + std::string(reference)) +
                           ": the pattern has no group named '" + std::string(reference) + "'" +
                           (braced ? "" : " (write ${name} to end a name before a letter or a digit)"),
                       at);
            addGroups(std::move(groups));
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= text.size())
                refuse("a lone '\\' at the end (write \\\\ for a backslash)", i);
            const char e = text[i + 1];
            if (e == 'x' || e == 'u') {
                // \xNN: the character U+00NN; \u{N...}: the character U+N...
                const std::size_t at = i;
                // For \x the two digits are fixed at i+2 and i+3. When the text is shorter, `end`
                // passes its size, the digits come out empty, and the escape is refused below.
                std::size_t start = i + 2, end = i + 4;
                if (e == 'u') {
                    if (i + 2 >= text.size() || text[i + 2] != '{')
                        refuse("\\u must be followed by {hex digits}, as \\u{4E2D}", at);
                    start = i + 3;
                    end = text.find('}', start);
                    if (end == std::string_view::npos)
                        refuse("'\\u{' is not closed by '}'", at);
                }
                const std::string_view digits = end <= text.size() ? text.substr(start, end - start) : std::string_view();
                char32_t cp = 0;
                bool ok = !digits.empty() && digits.size() <= (e == 'x' ? 2u : 6u) && (e == 'u' || digits.size() == 2);
                for (char d : digits) {
                    const int v = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10
                                                      : d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
                    ok = ok && v >= 0;
                    // A bad digit adds nothing to `cp` but clears `ok`, so the escape is refused
                    // after the loop.
                    cp = cp * 16 + static_cast<char32_t>(v < 0 ? 0 : v);
                }
                if (!ok)
                    refuse(e == 'x' ? "\\x must be followed by two hex digits, as \\x41"
                                    : "\\u{...} takes one to six hex digits, as \\u{4E2D}",
                           at);
                if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0)
                    refuse("\\u{" + std::string(digits) + "} is no character", at);
                appendUtf8(cp, literal);
                i = e == 'x' ? end : end + 1;
                continue;
            }
            switch (e) {
            case 'n': literal += '\n'; break;
            case 'r': literal += '\r'; break;
            case 't': literal += '\t'; break;
            case 'U':
            case 'L':
            case 'E':
                // Text written before the switch is flushed with the old case, so \U affects only
                // what follows. \L after \U replaces it rather than nesting, and \E returns to
                // AsIs.
                endLiteral();
                conversion = e == 'U' ? Case::Upper : e == 'L' ? Case::Lower : Case::AsIs;
                break;
            default:
                if (isDigit(e))
                    refuse(std::string("\\") + e + " is not a replacement escape: a group is written $" + e, i);
                if (isAsciiAlnum(e))
                    refuse(std::string("\\") + e + " is not a replacement escape (\\n \\r \\t \\\\ \\xNN \\u{N} \\U \\L \\E; $1 $name ${name} $0 $$)", i);
                // For example, "\." gives "." and "\\" gives one backslash. Only one byte is taken
                // here, so the remaining bytes of a multibyte character after '\' are appended as
                // ordinary text on the next passes.
                literal += e; // a backslash before anything else stands for it
                break;
            }
            i += 2;
            continue;
        }
        literal += c;
        ++i;
    }
    // Flushes the text after the last escape or reference, so a replacement with no '$' or '\'
    // becomes at most one text piece.
    endLiteral();
    return t;
}

std::string convertCase(std::string_view utf8, ReplacementTemplate::Case conversion)
{
    // AsIs copies the input, and an empty input gives an empty result in every case.
    if (conversion == ReplacementTemplate::Case::AsIs)
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        // A byte that begins no well-formed UTF-8 sequence is copied as it is and skipped alone,
        // so bad input passes through unchanged and conversion goes on with the next byte.
        const std::size_t len = wellFormedUtf8Length(utf8);
        if (len == 0) {
            out += utf8.front();
            utf8.remove_prefix(1);
            continue;
        }
        std::size_t unused = 0;
        const char32_t c = decodeUtf8(utf8, unused);
        // Each decoded character maps to exactly one character by the simple mapping. A character
        // with no case, such as a digit or a Chinese character, comes back unchanged.
        appendUtf8(conversion == ReplacementTemplate::Case::Upper ? simpleUpper(c) : simpleLower(c), out);
        utf8.remove_prefix(len);
    }
    return out;
}

} // namespace textops
