/*
 * Quotes file names for printing and escapes control characters in messages. quotedName scans
 * first and returns the name unchanged when no byte needs quoting. Otherwise it rewrites the name
 * inside double quotes, using a named C escape where one exists and three-digit octal for any
 * other control. visibleText keeps every printable byte and writes each control as \xNN. Both
 * treat the two-byte UTF-8 forms of U+0080 to U+009F as controls and escape both of their bytes.
 */
#include "batch/QuotedName.h"

#include <cstdio>

namespace batch {

namespace {

bool needsQuotes(unsigned char c)
{
    // The double quote and the backslash count too, since either would make a quoted name
    // ambiguous; bytes from 0x80 up do not.
    return c < 0x20 || c == 0x7F || c == '"' || c == '\\';
}

// A C1 control character in UTF-8 (U+0080 to U+009F: C2 80 to C2 9F), which
// a terminal may take for a control sequence (U+009B is CSI).
bool isC1At(std::string_view text, std::size_t i)
{
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

void appendOctal(std::string& out, unsigned char c)
{
    char octal[5];
    // A byte is at most 0377, so the three digits always fit the five chars with the terminator;
    // 0x1B gives \033.
    std::snprintf(octal, sizeof octal, "\\%03o", c);
    out += octal;
}

} // namespace

std::string quotedName(std::string_view name)
{
    bool quote = false;
    for (std::size_t i = 0; i < name.size(); ++i)
        quote = quote || needsQuotes(static_cast<unsigned char>(name[i])) || isC1At(name, i);
    if (!quote)
        return std::string(name);
    std::string out = "\"";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (isC1At(name, i)) {
            appendOctal(out, c);
            // isC1At has already checked that i + 1 is in range; C2 9B is written as \302\233, and
            // ++i keeps the second byte from being seen again.
            appendOctal(out, static_cast<unsigned char>(name[++i]));
            continue;
        }
        switch (c) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\v': out += "\\v"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (needsQuotes(c)) {
                appendOctal(out, c);
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string visibleText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F || isC1At(text, i)) {
            static const char hex[] = "0123456789ABCDEF";
            // A C1 pair is written byte by byte, so C2 9B gives \xC2\x9B; i += n - 1 then steps
            // over its second byte.
            const std::size_t n = isC1At(text, i) ? 2 : 1;
            for (std::size_t k = 0; k < n; ++k) {
                const auto b = static_cast<unsigned char>(text[i + k]);
                out += "\\x";
                out += hex[b >> 4];
                out += hex[b & 15];
            }
            i += n - 1;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace batch
