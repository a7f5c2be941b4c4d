// The regular-expression replace against a plain reference, on random UTF-8
// and GBK files and a few fixed patterns: decode the file, apply the pattern
// with PCRE2's own global substitution to each line's text (or to the whole
// text, multi-line), encode. Same bytes, same count.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <iconv.h>
#include <pcre2.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textops/FileBytes.h"
#include "tests/textops/TempFolder.h"
#include "textops/Messages.h"
#include "textops/RegexReplace.h"

namespace {

std::string convert(const std::string& text, const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv_open");
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1))
        throw std::runtime_error("iconv");
    out.resize(out.size() - outLeft);
    return out;
}

// PCRE2's global substitution, compiled as the engine compiles.
std::string substitute(const std::string& subject, const std::string& pattern, const std::string& replacement,
                       bool matchCase, std::int64_t& count)
{
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_MULTILINE |
                                         PCRE2_NEVER_BACKSLASH_C | (matchCase ? 0 : PCRE2_CASELESS),
                                     &error, &offset, context);
    pcre2_compile_context_free(context);
    if (code == nullptr)
        throw std::runtime_error("pcre2_compile");
    // Without its JIT, PCRE2 checks the whole subject at every match when it
    // may hold bytes that are not UTF-8: quadratic on a text of a megabyte.
    // (A retry after an empty match runs without it all the same, so the
    // large text below has no pattern that matches empty.)
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    std::string out(subject.size() * 4 + 64, '\0');
    PCRE2_SIZE length = out.size();
    const std::uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_EXTENDED | PCRE2_SUBSTITUTE_UNSET_EMPTY |
                                  PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    int rc = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, options, nullptr,
                              nullptr, reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
                              reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
    if (rc == PCRE2_ERROR_NOMEMORY) {
        out.resize(length);
        rc = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, options, nullptr,
                              nullptr, reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
                              reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
    }
    pcre2_code_free(code);
    if (rc < 0)
        throw std::runtime_error("pcre2_substitute " + std::to_string(rc));
    count += rc;
    out.resize(length);
    return out;
}

// The plain reference: decode, substitute line by line (the text before each
// line end) or as a whole, encode.
std::string reference(const std::string& bytes, const char* encoding, const std::string& pattern,
                      const std::string& replacement, bool matchCase, bool multiline, std::int64_t& count)
{
    const bool utf8 = std::string(encoding) == "UTF-8";
    const std::string text = utf8 ? bytes : convert(bytes, "UTF-8", encoding);
    std::string out;
    if (multiline) {
        out = substitute(text, pattern, replacement, matchCase, count);
    } else {
        for (std::size_t i = 0; i < text.size();) {
            std::size_t e = text.find_first_of("\r\n", i);
            std::size_t next = e;
            if (e == std::string::npos)
                e = next = text.size();
            else if (text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n')
                next = e + 2;
            else
                next = e + 1;
            out += substitute(text.substr(i, e - i), pattern, replacement, matchCase, count);
            out += text.substr(e, next - e);
            i = next;
        }
    }
    return utf8 ? out : convert(out, encoding, "UTF-8");
}

struct Pattern {
    const char* pattern;
    const char* replacement;
};

// Both syntaxes mean the same by these replacements.
const Pattern kPatterns[] = {
    {R"((\w+)@(\w+))", "$2@$1"},
    {"x*", "-"},
    {R"(\b)", "|"},
    {R"((\w)(\w))", R"(\U$2\E\L$1)"},
    {"[ks]+", "<$0>"},
    {"(?<=\xE4\xB8\xAD)\\w", "$0$0"},
    {R"(^\s*(\S))", "[${1}]"},
    {".$", "!"},
    {"(a)|b", "{$1}"},
    {R"(\S+?)", "."},
    {R"((?<w>\w+) (?&w))", "${w}"},
};
// With the whole file as the text.
const Pattern kWholePatterns[] = {
    {R"(\w+\R\w+)", "+"},
    {"(?s)a.*?b", "AB"},
    {"^", ">"},
    {"$", "<"},
    {R"(\A|\z)", "#"},
    {R"(x*)", "-"},
    {R"((\w)\R(\w))", "$2$1"},
};

const std::vector<std::string> kUtf8Pieces = {
    "a", "b", "k", "s", "x", "@", " ", "1", "\xC3\xA9", "\xC3\x89", "\xE4\xB8\xAD", "\xE6\x96\x87", "\xCF\x83",
    "\xCE\xA3", "\xC5\xBF", "\xE2\x84\xAA", "\xF0\x9F\x98\x80", "\xEF\xBC\xA1", "\xEF\xBD\x81", "\n", "\r\n", "\r",
};
// GBK bytes: Chinese (one with a backslash as its trail byte), Greek and
// full-width letters, a letter with a tone mark, a four-byte GB18030 character.
const std::vector<std::string> kGbkPieces = {
    "a", "b", "k", "s", "x", "@", " ", "1", "\xD6\xD0", "\xCE\xC4", "\x81\x5C", "\x81\x41", "\xA6\xD2", "\xA6\xB2",
    "\xA3\xC1", "\xA3\xE1", "\xA8\xA4", "\x95\x32\x82\x36", "\r\n", "\r",
};

TEST(RegexProperty, EqualsDecodeSubstituteEncode)
{
    std::mt19937 rng(20240611);
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    TempFolder folder(true, "/dev/shm");
    struct Kind {
        const char* name;
        const std::vector<std::string>& pieces;
        const char* iconvName;
        textops::EncodingChoice encoding;
    };
    const Kind kinds[] = {
        {"UTF-8", kUtf8Pieces, "UTF-8", textops::EncodingChoice::Utf8},
        {"GBK", kGbkPieces, "GB18030", textops::EncodingChoice::Gb18030},
    };
    for (const Kind& kind : kinds) {
        for (int round = 0; round < 300; ++round) {
            std::string bytes;
            // Now and then longer than the distance between the subject's checkpoints.
            const std::size_t n = below(4) == 0 ? below(600) : below(40);
            for (std::size_t k = 0; k < n; ++k)
                bytes += kind.pieces[below(kind.pieces.size())];
            const bool multiline = below(3) == 0;
            const bool matchCase = below(2) == 0;
            const Pattern& p = multiline ? kWholePatterns[below(std::size(kWholePatterns))]
                                         : kPatterns[below(std::size(kPatterns))];
            // PCRE2's own \U takes the long s to "s"; Unicode's upper case, which
            // the engine follows, is "S".
            if (std::string(p.replacement).find("\\U") != std::string::npos)
                for (std::size_t at; (at = bytes.find("\xC5\xBF")) != std::string::npos;)
                    bytes.replace(at, 2, "s");
            SCOPED_TRACE(std::string(kind.name) + " '" + p.pattern + "' -> '" + p.replacement + "'" +
                         (multiline ? " -U" : "") + (matchCase ? " match case" : "") + " on '" + bytes + "'");
            std::int64_t expectedCount = 0;
            const std::string expected =
                reference(bytes, kind.iconvName, p.pattern, p.replacement, matchCase, multiline, expectedCount);

            writeBytes("f.txt", bytes);
            textops::RegexSearch::Settings settings;
            settings.matchCase = matchCase;
            settings.multiline = multiline;
            const textops::RegexSearch search(p.pattern, p.replacement, textops::TextForm::Utf8, settings);
            textops::FileOptions options;
            options.encoding = kind.encoding;
            options.textForm = textops::TextForm::Utf8;
            const textops::Outcome o = textops::replaceRegexInFile("f.txt", search, options);
            ASSERT_FALSE(o.failed()) << textops::messages::failureText(o.failure, o);
            EXPECT_EQ(o.count, expectedCount);
            ASSERT_EQ(readBytes("f.txt"), expectedCount > 0 ? expected : bytes);
        }
    }
}

// A text of more than a megabyte maps its offsets back by walking from
// checkpoints instead of by a table: a whole GBK file of that size.
TEST(RegexProperty, LargeGbkFileAsOneText)
{
    std::mt19937 rng(7);
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    TempFolder folder(true, "/dev/shm");
    std::string bytes;
    while (bytes.size() < (3u << 19))
        bytes += kGbkPieces[below(kGbkPieces.size())];
    for (const Pattern& p : {Pattern{R"((\w+)@(\w+))", "$2@$1"}, Pattern{R"((\w)\R(\w))", "$2$1"}, Pattern{"[xk]+", "-"}}) {
        SCOPED_TRACE(p.pattern);
        std::int64_t expectedCount = 0;
        const std::string expected = reference(bytes, "GB18030", p.pattern, p.replacement, false, true, expectedCount);
        writeBytes("f.txt", bytes);
        textops::RegexSearch::Settings settings;
        settings.multiline = true;
        const textops::RegexSearch search(p.pattern, p.replacement, textops::TextForm::Utf8, settings);
        textops::FileOptions options;
        options.encoding = textops::EncodingChoice::Gb18030;
        const textops::Outcome o = textops::replaceRegexInFile("f.txt", search, options);
        ASSERT_FALSE(o.failed()) << textops::messages::failureText(o.failure, o);
        EXPECT_EQ(o.count, expectedCount);
        EXPECT_TRUE(readBytes("f.txt") == expected);
    }
}

} // namespace
