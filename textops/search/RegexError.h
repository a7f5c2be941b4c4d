// RegexError: a regular expression or its replacement that cannot be used, with what is wrong and where.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace textops {

// A pattern or a replacement that cannot be used, found before any file is
// touched: what is wrong (in English, as PCRE2 words its own errors) and the
// byte offset in the UTF-8 text where it was found.
class RegexError : public std::runtime_error {
public:
    enum class Text { Pattern, Replacement };

    RegexError(Text text, const std::string& message, std::size_t offset)
        : std::runtime_error(message), text_(text), offset_(offset)
    {
    }
    Text text() const { return text_; }
    std::size_t offset() const { return offset_; }

private:
    Text text_;
    std::size_t offset_;
};

} // namespace textops
