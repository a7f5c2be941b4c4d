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
    // The place of the error as a character number, and as a column.
    std::size_t characters = 0;
    std::size_t width = 0;
    std::string_view prefix = utf8.substr(0, std::min(error.offset(), utf8.size()));
    while (!prefix.empty()) {
        std::size_t len = textops::wellFormedUtf8Length(prefix);
        char32_t c = static_cast<unsigned char>(prefix.front());
        if (len == 0)
            len = 1;
        else
            c = textops::decodeUtf8(prefix, len);
        ++characters;
        width += static_cast<std::size_t>(columns(c));
        prefix.remove_prefix(len);
    }
    std::string text = std::string(pattern ? "FIND is not a regular expression that can be used"
                                           : "REPLACE cannot be used with this pattern") +
                       ": " + error.what() + " (at character " + std::to_string(characters + 1) + ")\n";
    // The text itself, and a caret under the place, unless a line end in it would put it elsewhere.
    if (shown.find_first_of("\r\n") == std::string_view::npos) {
        text += "    " + std::string(shown) + "\n";
        text += "    " + std::string(width, ' ') + "^";
    } else {
        text.pop_back();
    }
    return text + "\nnothing was changed";
}

} // namespace cli
