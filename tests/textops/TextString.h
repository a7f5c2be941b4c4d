// TextString: Left and Right of the string class the plain replacing loop is written with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Left and Right of the string class that the plain replacing loop is written
// with; the engine itself never cuts texts this way.
namespace textops {

// The first / last `n` bytes: the whole text when n >= its length, "" when n <= 0.
inline std::string left(std::string_view text, std::ptrdiff_t n)
{
    if (n <= 0)
        return {};
    return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

inline std::string right(std::string_view text, std::ptrdiff_t n)
{
    if (n <= 0)
        return {};
    if (static_cast<std::size_t>(n) >= text.size())
        return std::string(text);
    return std::string(text.substr(text.size() - static_cast<std::size_t>(n)));
}

} // namespace textops
