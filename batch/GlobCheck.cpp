#include "batch/GlobCheck.h"

namespace batch {

std::string globProblem(std::string_view glob)
{
    const std::size_t n = glob.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = glob[i];
        if (c == '\\') {
            if (i + 1 == n)
                return "it ends with a lone '\\'";
            ++i;
            continue;
        }
        if (c != '[')
            continue;
        // A bracket expression: an optional '!' or '^', a ']' first is a
        // member, then members up to the closing ']'; [:class:], [.x.] and
        // [=x=] inside it end with their own closing pair.
        std::size_t j = i + 1;
        if (j < n && (glob[j] == '!' || glob[j] == '^'))
            ++j;
        if (j < n && glob[j] == ']')
            ++j;
        bool closed = false;
        while (j < n) {
            if (glob[j] == '[' && j + 1 < n && (glob[j + 1] == ':' || glob[j + 1] == '.' || glob[j + 1] == '=')) {
                const char kind = glob[j + 1];
                const std::size_t end = glob.find(std::string{kind, ']'}, j + 2);
                if (end == std::string_view::npos)
                    return "'[" + std::string(1, kind) + "' at character " + std::to_string(j + 1) + " has no closing '" +
                           std::string(1, kind) + "]'";
                j = end + 2;
                continue;
            }
            if (glob[j] == '\\') {
                j += 2;
                continue;
            }
            if (glob[j] == ']') {
                closed = true;
                break;
            }
            ++j;
        }
        if (!closed)
            return "'[' at character " + std::to_string(i + 1) + " has no closing ']'";
        i = j;
    }
    return {};
}

} // namespace batch
