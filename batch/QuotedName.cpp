#include "batch/QuotedName.h"

#include <cstdio>

namespace batch {

namespace {

bool needsQuotes(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == '"' || c == '\\';
}

} // namespace

std::string quotedName(std::string_view name)
{
    bool quote = false;
    for (unsigned char c : name)
        quote = quote || needsQuotes(c);
    if (!quote)
        return std::string(name);
    std::string out = "\"";
    for (unsigned char c : name) {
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
                char octal[5];
                std::snprintf(octal, sizeof octal, "\\%03o", c);
                out += octal;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

} // namespace batch
