#include "cli/PatternError.h"

#include "textops/encoding/Iconv.h"

namespace cli {

namespace {

// Columns that a character takes on a terminal: two for the wide East Asian
// ones (Chinese, Japanese, Korean, full-width forms), one for the rest.
int columns(char32_t c)
{
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                      (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

} // namespace

std::string patternErrorText(const textops::RegexError& error, std::string_view shown, std::string_view utf8)
{
    const bool pattern = error.text() == textops::RegexError::Text::Pattern;
    // The place of the error as a character number, and the text shown with a
    // caret under that place: a tab stays a tab in both lines, so that the
    // terminal puts them at the same column; another control character (a
    // line end, an escape) is shown as \xNN, never raw.
    std::size_t characters = 0;
    std::string caret;
    auto under = [&](char32_t c, std::size_t len) {
        if (c == '\t')
            caret += '\t';
        else if (c < 0x20 || c == 0x7F)
            caret.append(4, ' ');
        else
            caret.append(len == 0 ? 1 : static_cast<std::size_t>(columns(c)), ' ');
    };
    std::string_view prefix = utf8.substr(0, std::min(error.offset(), utf8.size()));
    while (!prefix.empty()) {
        std::size_t len = textops::wellFormedUtf8Length(prefix);
        char32_t c = static_cast<unsigned char>(prefix.front());
        if (len > 0)
            c = textops::decodeUtf8(prefix, len);
        ++characters;
        under(c, len);
        prefix.remove_prefix(len == 0 ? 1 : len);
    }
    std::string echo;
    for (unsigned char c : shown) {
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            echo += "\\x";
            echo += hex[c >> 4];
            echo += hex[c & 15];
        } else {
            echo += static_cast<char>(c);
        }
    }
    std::string text = std::string(pattern ? "FIND is not a regular expression that can be used"
                                           : "REPLACE cannot be used with this pattern") +
                       ": " + error.what() + " (at character " + std::to_string(characters + 1) + ")\n";
    text += "    " + echo + "\n";
    text += "    " + caret + "^";
    return text + "\nnothing was changed";
}

} // namespace cli
