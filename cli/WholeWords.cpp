// wholeWordPattern(): a search text, fixed or a regular expression, turned into the pattern that finds it as a whole word (-w).
#include "cli/WholeWords.h"

namespace cli {

namespace {

const char kBefore[] = "(?<!\\w)(?:";
const char kAfter[] = ")(?!\\w)";

bool asciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::string wholeWordPattern(std::string_view find, bool isRegex)
{
    std::string body;
    if (isRegex) {
        body = find;
    } else {
        // A backslash before a character that is not a letter or a digit
        // takes it as itself; bytes beyond ASCII are characters as they stand.
        for (unsigned char c : find) {
            if (c < 0x80 && !asciiAlnum(c))
                body += '\\';
            body += static_cast<char>(c);
        }
    }
    return kBefore + body + kAfter;
}

std::size_t wholeWordPrefixLength()
{
    return sizeof kBefore - 1;
}

std::string literalReplacement(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '$' || c == '\\')
            out += c;
        out += c;
    }
    return out;
}

} // namespace cli
