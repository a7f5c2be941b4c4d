// RequiredLiteral: text that every match of a regular expression holds, read cautiously from the pattern, to find candidate lines fast.
#include "textops/search/RequiredLiteral.h"

#include <cctype>
#include <cstddef>

#include "textops/encoding/Iconv.h"

namespace textops {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool isAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of the character at p[i]: a UTF-8 sequence, or one byte.
std::size_t charAt(std::string_view p, std::size_t i)
{
    const std::size_t len = wellFormedUtf8Length(p.substr(i));
    return len == 0 ? 1 : len;
}

// Past a quoted run "\Q...\E" that starts at i (the backslash).
std::size_t skipQuoted(std::string_view p, std::size_t i)
{
    const std::size_t e = p.find("\\E", i + 2);
    return e == kNone ? p.size() : e + 2;
}

// Past a character class that starts at i ('['); kNone when it is not closed.
std::size_t skipClass(std::string_view p, std::size_t i)
{
    std::size_t j = i + 1;
    if (j < p.size() && p[j] == '^')
        ++j;
    if (j < p.size() && p[j] == ']')
        ++j; // a ']' first is a member
    while (j < p.size()) {
        if (p[j] == '\\') {
            j = j + 1 < p.size() && p[j + 1] == 'Q' ? skipQuoted(p, j) : j + 2;
            continue;
        }
        if (p[j] == '[' && j + 1 < p.size() && p[j + 1] == ':') {
            const std::size_t e = p.find(":]", j + 2);
            if (e == kNone)
                return kNone;
            j = e + 2;
            continue;
        }
        if (p[j] == ']')
            return j + 1;
        ++j;
    }
    return kNone;
}

// Past a group that starts at i ('('); kNone when it is not closed.
std::size_t skipGroup(std::string_view p, std::size_t i)
{
    int depth = 0;
    std::size_t j = i;
    while (j < p.size()) {
        const char c = p[j];
        if (c == '\\') {
            j = j + 1 < p.size() && p[j + 1] == 'Q' ? skipQuoted(p, j) : j + 2;
            continue;
        }
        if (c == '[') {
            j = skipClass(p, j);
            if (j == kNone)
                return kNone;
            continue;
        }
        if (c == '(' && p.compare(j, 3, "(?#") == 0) {
            const std::size_t e = p.find(')', j);
            if (e == kNone)
                return kNone;
            j = e + 1;
            continue;
        }
        if (c == '(')
            ++depth;
        if (c == ')' && --depth == 0)
            return j + 1;
        ++j;
    }
    return kNone;
}

// The length of a quantifier in braces at i ("{2}", "{2,}", "{2,5}", "{,5}"), or 0.
std::size_t braceQuantifier(std::string_view p, std::size_t i)
{
    if (i >= p.size() || p[i] != '{')
        return 0;
    std::size_t j = i + 1;
    bool digits = false;
    while (j < p.size() && (isDigit(p[j]) || p[j] == ',' || p[j] == ' ')) {
        digits = digits || isDigit(p[j]);
        ++j;
    }
    return digits && j < p.size() && p[j] == '}' ? j + 1 - i : 0;
}

// The least count of the quantifier in braces at i.
unsigned braceMinimum(std::string_view p, std::size_t i)
{
    std::size_t j = i + 1;
    while (j < p.size() && p[j] == ' ')
        ++j;
    unsigned n = 0;
    while (j < p.size() && isDigit(p[j]) && n < 1000)
        n = n * 10 + static_cast<unsigned>(p[j++] - '0');
    return n;
}

// The length of the quantifier at i, with its lazy or possessive mark; 0 for none.
std::size_t quantifier(std::string_view p, std::size_t i)
{
    if (i >= p.size())
        return 0;
    std::size_t len = 0;
    if (p[i] == '?' || p[i] == '*' || p[i] == '+')
        len = 1;
    else
        len = braceQuantifier(p, i);
    if (len > 0 && i + len < p.size() && (p[i + len] == '?' || p[i + len] == '+'))
        ++len;
    return len;
}

// Past an escape with a letter or a digit at i (the backslash), with its argument.
std::size_t skipEscape(std::string_view p, std::size_t i)
{
    const char e = p[i + 1];
    std::size_t j = i + 2;
    auto closing = [&](char open) -> char { return open == '{' ? '}' : open == '<' ? '>' : '\''; };
    if (j < p.size() && (p[j] == '{' || ((e == 'k' || e == 'g') && (p[j] == '<' || p[j] == '\'')))) {
        const std::size_t c = p.find(closing(p[j]), j + 1);
        return c == kNone ? p.size() : c + 1;
    }
    switch (e) {
    case 'x':
        for (int k = 0; k < 2 && j < p.size() && std::isxdigit(static_cast<unsigned char>(p[j])); ++k)
            ++j;
        return j;
    case 'c':
        return j < p.size() ? j + 1 : j;
    case 'p':
    case 'P':
        return j < p.size() ? j + 1 : j;
    case 'g':
        if (j < p.size() && (p[j] == '+' || p[j] == '-'))
            ++j;
        while (j < p.size() && isDigit(p[j]))
            ++j;
        return j;
    default:
        if (isDigit(e))
            while (j < p.size() && isDigit(p[j]))
                ++j;
        return j;
    }
}

} // namespace

std::vector<std::string> requiredLiterals(std::string_view p)
{
    std::vector<std::string> runs;
    std::string run;
    auto endRun = [&] {
        if (!run.empty())
            runs.push_back(run);
        run.clear();
    };
    // A character of the pattern that stands for itself: part of the run
    // unless a quantifier makes it optional; '+' keeps it but ends the run.
    auto literal = [&](std::string_view c, std::size_t next) -> std::size_t {
        const std::size_t q = quantifier(p, next);
        if (q == 0) {
            run += c;
            return next;
        }
        if (p[next] == '+' || (p[next] == '{' && braceMinimum(p, next) > 0))
            run += c; // at least once
        endRun();
        return next + q;
    };

    std::size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        switch (c) {
        case '|':
        case ')':
            return {}; // an alternation at the top, or a group not opened
        case '(': {
            if (i + 1 < p.size() && p[i + 1] == '*')
                return {}; // a verb or a setting
            if (i + 2 < p.size() && p[i + 1] == '?') {
                const char o = p[i + 2];
                // Options set in the pattern change how what follows matches.
                if (o == ')' || o == '-' || o == '^' || o == 'i' || o == 'm' || o == 'n' || o == 's' || o == 'x' ||
                    o == 'J' || o == 'U' || o == 'a')
                    return {};
            }
            const std::size_t e = skipGroup(p, i);
            if (e == kNone)
                return {};
            endRun();
            i = e + quantifier(p, e);
            continue;
        }
        case '[': {
            const std::size_t e = skipClass(p, i);
            if (e == kNone)
                return {};
            endRun();
            i = e + quantifier(p, e);
            continue;
        }
        case '\\': {
            if (i + 1 >= p.size())
                return {};
            if (p[i + 1] == 'Q') {
                endRun();
                i = skipQuoted(p, i);
                continue;
            }
            if (isAsciiAlnum(p[i + 1])) {
                endRun();
                const std::size_t e = skipEscape(p, i);
                i = e + quantifier(p, e);
                continue;
            }
            // A backslash before anything else: that character itself.
            const std::size_t len = charAt(p, i + 1);
            i = literal(p.substr(i + 1, len), i + 1 + len);
            continue;
        }
        case '.':
        case '^':
        case '$':
            endRun();
            ++i;
            i += quantifier(p, i);
            continue;
        case '*':
        case '+':
        case '?':
        case '{': {
            // A quantifier with nothing before it, or a brace that stands for
            // itself: passed over.
            endRun();
            const std::size_t q = quantifier(p, i);
            i += q > 0 ? q : 1;
            continue;
        }
        default: {
            const std::size_t len = charAt(p, i);
            i = literal(p.substr(i, len), i + len);
            continue;
        }
        }
    }
    endRun();
    return runs;
}

namespace {

bool caselessSafe(char32_t c, bool codePage)
{
    if (c < 0x80)
        return c != 'k' && c != 'K' && c != 's' && c != 'S';
    if (codePage)
        return false;
    // Chinese characters have no case.
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

} // namespace

std::string candidateNeedle(const std::vector<std::string>& runs, bool matchCase, const Encoding& enc)
{
    const bool codePage = enc.fastPath() != Encoding::FastPath::Utf8;
    std::string best;
    for (const std::string& run : runs) {
        std::string piece;
        auto endPiece = [&] {
            if (piece.size() > best.size())
                best = piece;
            piece.clear();
        };
        std::string_view rest = run;
        while (!rest.empty()) {
            std::size_t len = wellFormedUtf8Length(rest);
            bool ok = len > 0;
            char32_t c = 0;
            if (ok) {
                std::size_t unused = 0;
                c = decodeUtf8(rest, unused);
                // A line end or a NUL never stands in a line's text.
                ok = c != '\n' && c != '\r' && c != 0 && (!codePage || c < 0x80) &&
                     (matchCase || caselessSafe(c, codePage));
            } else {
                len = 1;
            }
            if (ok) {
                const char a = static_cast<char>(c);
                const bool lower = c < 0x80 && a >= 'a' && a <= 'z';
                if (!matchCase && lower)
                    piece += static_cast<char>(a - 'a' + 'A');
                else
                    piece += rest.substr(0, len);
            } else {
                endPiece();
            }
            rest.remove_prefix(len);
        }
        endPiece();
    }
    return best;
}

} // namespace textops
