// Replacing every occurrence within one line: the line and the count of the
// plain loop (search the whole line again after every splice), at a cost that
// does not grow with the square of the line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textops/BuildSpeed.h"
#include "tests/textops/RecordingSink.h"
#include "tests/textops/ReferenceReplace.h"
#include "textops/encoding/CodePage.h"
#include "textops/encoding/Utf8.h"
#include "textops/search/LineReplacer.h"
#include "ui/TextFileEditor.h"

using textops::CodePage;

namespace {

struct LineCase {
    const char* name;
    std::string line;
    std::string find;
    std::string replace;
    int matchCase;
    std::string expected;
    std::int64_t count;
};

// Replaces in each case's line with an editor of encoding `enc` (the tool's
// own when none): the count and the line as the case says, and no message.
template <std::size_t N>
void expectReplaced(const LineCase (&cases)[N], const textops::Encoding* enc = nullptr)
{
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        std::optional<CTextFileEditor> editor;
        if (enc != nullptr)
            editor.emplace(sink, *enc);
        else
            editor.emplace(sink);
        std::string line = c.line;
        EXPECT_EQ(editor->ReplaceInLine(line, c.find, c.replace, c.matchCase), c.count);
        EXPECT_EQ(line, c.expected);
        EXPECT_TRUE(sink.messages.empty());
    }
}

TEST(ReplaceInLine, Gbk)
{
    const LineCase cases[] = {
        {"every a removed", "banana\n", "a", "", 1, "bnn\n", 3},
        {"case ignored, replacement as typed", "Hello HELLO\n", "hello", "Bye", 0, "Bye Bye\n", 2},
        {"case matters", "Hello HELLO\n", "hello", "Bye", 1, "Hello HELLO\n", 0},
        {"a splice forms a new match", "aabb", "ab", "a", 1, "aa", 2},
        {"letter without capital is left alone", "\xA8\xA2 x\n", "X", "y", 0, "\xA8\xA2 y\n", 1},
        {"trail byte is never matched", "\x81\x41\n", "A", "B", 1, "\x81\x41\n", 0},
        {"trail byte is never matched, case ignored", "\x81\x61\n", "A", "B", 0, "\x81\x61\n", 0},
        {"line end is matched as the last byte", "ab\n", "b\n", "c\n", 1, "ac\n", 1},
        {"outside the matches the case stays", "xAbCx", "abc", "-", 0, "x-x", 1},
        {"full-width letters, case ignored", "\xA3\xE1\xA3\xC1", "\xA3\xC1", "z", 0, "zz", 2},
        {"Greek, case ignored", "\xA6\xC1\xA6\xA1", "\xA6\xA1", "", 0, "", 2},
        // A replacement that ends in a lead byte joins the next byte into a
        // character: the 'x' after it is no longer on a boundary.
        {"replacement ends in a lead byte", "xxA", "x", "\x81", 1, "\x81xA", 1},
        // Removing a lead byte frees its trail byte, which is then matched.
        {"removal frees a trail byte", "\x81\x81\x41", "\x81", "", 1, "A", 2},
        {"find splits two-byte characters", "A\x81\x41", "A\x81", "", 1, "A", 1},
        {"lone lead at the end is matched", "ab\x81", "\x81", "c", 1, "abc", 1},
        {"no match", "abc", "d", "e", 1, "abc", 0},
        {"shorter than find", "ab", "abc", "", 1, "ab", 0},
        {"empty line", "", "a", "b", 0, "", 0},
        {"growing replacement that ends", "aaa", "a", "bb", 1, "bbbbbb", 3},
    };
    expectReplaced(cases);
}

TEST(ReplaceInLine, SingleByteHasNoTrailBytes)
{
    const LineCase cases[] = {
        {"every byte is a boundary", "\x81\x41\n", "A", "B", 1, "\x81\x42\n", 1},
        {"accented letters, case ignored", "\xE0\xC0", "\xE0", "-", 0, "--", 2},
        {"what GBK rejects is text", "\x81\x30", "0", "1", 0, "\x81\x31", 1},
    };
    expectReplaced(cases, &CodePage::singleByte());
}

TEST(ReplaceInLine, PairThatIsNoCharacterThrowsWhenCaseIsIgnored)
{
    struct Case {
        const char* name;
        std::string line;
        std::string find;
        std::string replace;
    };
    const Case cases[] = {
        {"in the line", "ab\x81\x30", "a", "x"},
        {"in the search text", "abc", "\x81\x30", "x"},
        {"line end as trail byte", "ab\x81\n", "zz", "x"},
        // The splice puts a lead byte before a digit: the new line holds a bad pair.
        {"made by a splice", "ab1", "b", "\x81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        CTextFileEditor editor(sink);
        std::string line = c.line;
        EXPECT_THROW(editor.ReplaceInLine(line, c.find, c.replace, 0), std::invalid_argument);
        // With case mattering nothing is upper-cased, so nothing is rejected.
        line = c.line;
        EXPECT_NO_THROW(editor.ReplaceInLine(line, c.find, c.replace, 1));
    }
}

// A replacement that holds the search text (compared as the line is: both
// upper-cased when case is ignored) is made in one pass over the line's own
// characters, each match replaced once and counted.
TEST(ReplaceInLine, OnePassWhereTheReplacementHoldsTheSearchText)
{
    const LineCase cases[] = {
        {"log by logger", "log: log\n", "log", "logger", 1, "logger: logger\n", 2},
        {"http by https", "http://a http://b\n", "http", "https", 1, "https://a https://b\n", 2},
        // 日志 by 日志文件
        {"Chinese text", "\xC8\xD5\xD6\xBE:\xC8\xD5\xD6\xBE\n", "\xC8\xD5\xD6\xBE", "\xC8\xD5\xD6\xBE\xCE\xC4\xBC\xFE", 1,
         "\xC8\xD5\xD6\xBE\xCE\xC4\xBC\xFE:\xC8\xD5\xD6\xBE\xCE\xC4\xBC\xFE\n", 2},
        {"abc by ABC ignoring case", "abc Abc ABC\n", "abc", "ABC", 0, "ABC ABC ABC\n", 3},
        {"the replacement holds it only once upper-cased", "x ab\n", "AB", "zab", 0, "x zab\n", 1},
        {"the search text itself", "xay", "a", "a", 1, "xay", 1},
        {"adjacent matches, each once", "aaa", "a", "aa", 1, "aaaaaa", 3},
        {"no match", "abc\n", "x", "xx", 1, "abc\n", 0},
        // 0xB0 pairs with the 'l' after it: that "log" is no match.
        {"a trail byte next to the match", "\xB0log log\xB0\xA1log\n", "log", "logger", 1,
         "\xB0log logger\xB0\xA1logger\n", 2},
        {"a trail byte next to the match, case ignored", "\xB0log LOG\n", "log", "logger", 0, "\xB0log logger\n", 1},
        // The rest of a character that a match ends inside stays, and the
        // search goes on after it.
        {"a match that ends inside a character", "\xA3\xC1x\xA3\xC1", "\xA3", "\xA3\xA3", 1,
         "\xA3\xA3\xC1x\xA3\xA3\xC1", 2},
    };
    expectReplaced(cases);
}

TEST(ReplaceInLine, OnePassOverFourByteCharacters)
{
    const LineCase cases[] = {
        // The digits inside the four-byte character are no match.
        {"a digit inside a four-byte character", "\x81\x30\x81\x30" "0 0\n", "0", "00", 1,
         "\x81\x30\x81\x30" "00 00\n", 2},
        {"a four-byte character found", "a\x95\x32\x82\x36" "b\x95\x32\x82\x36", "\x95\x32\x82\x36",
         "\x95\x32\x82\x36!", 1, "a\x95\x32\x82\x36!b\x95\x32\x82\x36!", 2},
        {"case ignored beside a four-byte character", "\x84\x31\xA4\x39" "abc\n", "ABC", "abcd", 0,
         "\x84\x31\xA4\x39" "abcd\n", 1},
    };
    expectReplaced(cases, &CodePage::gb18030());
}

// In UTF-8 a lead byte whose sequence was cut short stands alone; a splice
// right after it can complete the sequence, and what it then holds is no
// longer found (the whole line is searched again after every splice).
TEST(ReplaceInLine, SpliceCompletesAUtf8SequenceBeforeIt)
{
    const LineCase cases[] = {
        {"the inserted bytes and the next one join the lead byte", "\xF2\x9A\x9A@", "\x9A", "\xBE\x81", 1,
         "\xF2\xBE\x81\x9A@", 1},
        {"a match dropped between a lead byte and the rest of its sequence", "\xE4x\xB8\xADx", "x", "", 1,
         "\xE4\xB8\xAD", 2},
    };
    expectReplaced(cases, &textops::Utf8::encoding());
    // The plain loop agrees.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReferenceOutcome want =
            referenceReplace(c.line, c.find, c.replace, c.matchCase != 0, textops::Utf8::encoding(), 1 << 20, 1 << 20);
        EXPECT_EQ(want.line, c.expected);
        EXPECT_EQ(want.count, c.count);
    }
}

// Other loops that would never end stop with the default limits, the line unchanged.
TEST(ReplaceInLine, NeverEndingLoopsStop)
{
    struct Case {
        const char* name;
        std::string line;
        std::string find;
        std::string replace;
        int matchCase;
    };
    const Case cases[] = {
        {"grows at both ends", "aaba", "aba", "baab", 1},
        {"a splice brings the search text back", "aab", "ab", "bbaa", 1},
        {"a splice brings the search text back, case ignored", "AAB", "ab", "bbaa", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        CTextFileEditor editor(sink);
        std::string line = c.line;
        EXPECT_THROW(editor.ReplaceInLine(line, c.find, c.replace, c.matchCase), textops::ReplaceLimitError);
        EXPECT_EQ(line, c.line);
    }
}

// A dense line: ten million bytes with a million matches, or every byte a match
// (a tenth of that in slow builds).
TEST(ReplaceInLine, DenseLongLines)
{
    struct Case {
        const char* name;
        std::string unit;
        std::size_t repeat;
        std::string find;
        std::string replace;
        int matchCase;
        std::string unitAfter;
    };
    const Case cases[] = {
        {"a million matches", "xyzab12345", 1000000, "ab", "AB!", 1, "xyzAB!12345"},
        {"a million matches, case ignored", "xyzab12345", 1000000, "AB", "-", 0, "xyz-12345"},
        {"every character, two-byte", "\xB0\xA1", 5000000, "\xB0\xA1", "x", 1, "x"},
        {"every byte, growing", "a", 10000000, "a", "bc", 1, "bc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t repeat = kSlowBuild ? c.repeat / 10 : c.repeat;
        std::string line, expected;
        line.reserve(c.unit.size() * repeat);
        for (std::size_t i = 0; i < repeat; ++i) {
            line += c.unit;
            expected += c.unitAfter;
        }
        line += '\n';
        expected += '\n';
        RecordingSink sink;
        CTextFileEditor editor(sink);
        EXPECT_EQ(editor.ReplaceInLine(line, c.find, c.replace, c.matchCase), static_cast<std::int64_t>(repeat));
        EXPECT_TRUE(line == expected);
    }
}

} // namespace

// Swaps that keep the line's length end after up to a quarter of its length
// squared passes (each pass moves one character one place): on lines up to
// 16 KiB they are carried out with the default limits, as the plain loop
// carries them out.
TEST(ReplaceInLine, LongSwapsEnd)
{
    struct Case {
        std::size_t each; // so many b, then so many a
        int matchCase;
    };
    // 1050 of each take 1 102 500 passes; 8190 of each (a line of 16 KiB
    // with its line end) take 67 076 100, too many for slow builds.
    std::vector<Case> cases = {{1050, 1}, {1050, 0}};
    if (!kSlowBuild)
        cases.push_back({8190, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.each);
        std::string line = std::string(c.each, 'b') + std::string(c.each, 'a') + "\r\n";
        const std::string expected = std::string(c.each, 'a') + std::string(c.each, 'b') + "\r\n";
        RecordingSink sink;
        CTextFileEditor editor(sink);
        EXPECT_EQ(editor.ReplaceInLine(line, "ba", "ab", c.matchCase), static_cast<std::int64_t>(c.each * c.each));
        EXPECT_TRUE(line == expected);
    }
}

// The same against the plain loop given the default bound on passes, on many
// lines of swaps that keep the length.
TEST(ReplaceInLine, SwapsAgreeWithThePlainLoopUnderTheDefaultBound)
{
    const std::pair<const char*, const char*> swaps[] = {
        {"ba", "ab"}, {"ab", "ba"}, {"bba", "abb"}, {"baa", "aab"}, {"bab", "abb"}, {"Ba", "aB"},
    };
    std::uint32_t state = 5;
    auto below = [&](std::uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    for (const auto& [find, replace] : swaps) {
        for (int matchCase : {1, 0}) {
            textops::LineReplacer replacer(find, replace, matchCase != 0, CodePage::gbk());
            for (int round = 0; round < 60; ++round) {
                std::string line;
                for (std::size_t n = below(120); n > 0; --n)
                    line += "abB"[below(3)];
                const std::int64_t bound = textops::LineReplacer::defaultMaxPasses(line.size());
                const ReferenceOutcome want = referenceReplace(line, find, replace, matchCase != 0, CodePage::gbk(),
                                                               bound, static_cast<std::int64_t>(line.size()));
                ASSERT_EQ(want.kind, ReferenceOutcome::Done) << line; // swaps end well within the bound
                std::string got = line;
                EXPECT_EQ(replacer.apply(got), want.count) << line << " " << find;
                EXPECT_EQ(got, want.line);
            }
        }
    }
}
