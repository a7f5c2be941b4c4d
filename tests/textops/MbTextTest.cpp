// The text rules in both code pages: where characters begin, and how a text is
// searched, compared, upper-cased, trimmed and cut.
#include <cstdint>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/textops/TextString.h"
#include "textops/encoding/CodePage.h"
#include "textops/MbText.h"

using textops::CodePage;

namespace {

const CodePage& gbk = CodePage::gbk();
const CodePage& sb = CodePage::singleByte();

// find returns the byte offset of the first match, or -1 when there is none. Under GBK a match
// counts only where it starts a character. For example, in "\x81\x41" the 0x41 is the trail of the
// pair at offset 0, so searching for "A" gives -1 under GBK, while the single-byte page finds it
// at offset 1.
TEST(MbText, FindOnlyOnCharacterBoundaries)
{
    struct Case {
        const char* name;
        std::string text;
        std::string pattern;
        // Expected byte offset under GBK, with -1 meaning no match. The empty pattern gives 0,
        // even in empty text.
        std::ptrdiff_t gbk;
        std::ptrdiff_t singleByte;
    };
    const Case cases[] = {
        {"trail byte that looks like a letter", "\x81\x41", "A", -1, 1},
        {"same byte after the pair", "\x81\x41\x41", "A", 2, 1},
        {"pattern across two characters", "\xB0\xA1\xB0\xA1", "\xA1\xB0", -1, 1},
        {"whole two-byte character", "x\xB0\xA1", "\xB0\xA1", 1, 1},
        {"lead byte of a two-byte pattern is a trail", "\x81\xB0\xA1", "\xB0\xA1", -1, 1},
        {"lone lead byte at the end is a character", "ab\x81", "\x81", 2, 2},
        {"nothing after a lone lead at the end", "ab\x81", "c", -1, -1},
        {"line end as trail byte", "\x81\n", "\n", -1, 1},
        {"empty pattern", "abc", "", 0, 0},
        {"empty pattern in empty text", "", "", 0, 0},
        {"pattern longer than text", "ab", "abc", -1, -1},
        {"match at the very end", "xxab", "ab", 2, 2},
        {"case matters", "ABC", "abc", -1, -1},
        {"first of several", "abab", "ab", 0, 0},
    };
    for (const Case& c : cases) {
        // Labels any failing expectation with the case name, since all cases share one loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textops::find(c.text, c.pattern, gbk), c.gbk);
        EXPECT_EQ(textops::find(c.text, c.pattern, sb), c.singleByte);
    }
}

// Under GBK a lead byte with nothing after it, at the very end, is dropped before comparing. So
// "abc\x81", "abc\x82" and "abc" are all equal, and "\x81" equals "". The single-byte page
// compares every byte.
TEST(MbText, EqualTreatsALoneLeadAtTheEndAsTheEnd)
{
    struct Case {
        const char* name;
        std::string a;
        std::string b;
        bool gbk;
        bool singleByte;
    };
    const Case cases[] = {
        {"lone lead against none", "abc\x81", "abc", true, false},
        {"two different lone leads", "abc\x81", "abc\x82", true, false},
        {"lone lead on the other side", "abc", "abc\x82", true, false},
        {"pair is not a lone lead", "ab\x81\x41", "ab\x81", false, false},
        {"same two-byte characters", "\xB0\xA1x", "\xB0\xA1x", true, true},
        {"different trail", "\xB0\xA1", "\xB0\xA2", false, false},
        {"different letter", "abc", "abd", false, false},
        {"prefix", "abc", "ab", false, false},
        {"case matters", "abc", "ABC", false, false},
        {"both empty", "", "", true, true},
        {"only a lone lead", "\x81", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textops::equal(c.a, c.b, gbk), c.gbk);
        // The arguments are swapped to check that the result does not depend on which side holds
        // the lone lead.
        EXPECT_EQ(textops::equal(c.b, c.a, gbk), c.gbk);
        EXPECT_EQ(textops::equal(c.a, c.b, sb), c.singleByte);
    }
}

// upper changes the string in place, pair by pair, and leaves trail bytes alone unless the pair is
// a letter. The cases show each lead shifting its trail differently: under 0xA3 and 0xA6 the trail
// drops by 0x20 (0xE1 to 0xC1), under 0xA7 by 0x30 (0xD1 to 0xA1), and under 0xA2 it rises by 0x50
// (0xA1 to 0xF1).
TEST(MbText, UpperGbk)
{
    struct Case {
        const char* name;
        std::string text;
        std::string upper;
    };
    const Case cases[] = {
        {"ASCII", "abc xyz 09!", "ABC XYZ 09!"},
        {"capitals stay", "ABC", "ABC"},
        {"trail byte 0xE1 is no letter", "\xB0\xE1", "\xB0\xE1"},
        {"trail byte 'a' is no letter", "\x81\x61z", "\x81\x61Z"},
        {"full-width a and z", "\xA3\xE1\xA3\xFA", "\xA3\xC1\xA3\xDA"},
        {"full-width capitals stay", "\xA3\xC1\xA3\xDA", "\xA3\xC1\xA3\xDA"},
        {"Greek alpha and omega", "\xA6\xC1\xA6\xD8", "\xA6\xA1\xA6\xB8"},
        {"Cyrillic first and last", "\xA7\xD1\xA7\xF1", "\xA7\xA1\xA7\xC1"},
        {"small Roman numerals one and ten", "\xA2\xA1\xA2\xAA", "\xA2\xF1\xA2\xFA"},
        {"a with acute has no capital", "\xA8\xA2x", "\xA8\xA2X"},
        {"tone-marked letters from first to last", "\xA8\xA1\xA8\xC0", "\xA8\xA1\xA8\xC0"},
        {"ideograph", "\xD6\xD0" "a", "\xD6\xD0" "A"},
        {"single-byte accented letter is no letter here", "\xE0", "\xE0"},
        {"lone lead at the end", "abc\x81", "ABC\x81"},
        {"0xFF is a character of its own", "\xFF" "a", "\xFF" "A"},
        {"0x80 is a character of its own", "\x80" "a", "\x80" "A"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy because upper edits its argument and the case table is const.
        std::string text = c.text;
        textops::upper(text, gbk);
        EXPECT_EQ(text, c.upper);
    }
}

// Here every byte is a character of its own, so nothing pairs. Small letters from 0xE0 to 0xFE
// drop by 0x20, except 0xF7. 0x9A, 0x9C and 0x9E drop by 0x10, 0xFF becomes 0x9F, and 0xDF stays.
TEST(MbText, UpperSingleByte)
{
    struct Case {
        const char* name;
        std::string text;
        std::string upper;
    };
    const Case cases[] = {
        {"ASCII", "abc", "ABC"},
        {"accented small letters", "\xE0\xE9\xFE", "\xC0\xC9\xDE"},
        {"division sign is no letter", "\xF7", "\xF7"},
        {"sharp s has no capital", "\xDF", "\xDF"},
        {"s caron, oe, z caron, y diaeresis", "\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},
        {"no pairs: 0xE1 after 0xB0 is a letter", "\xB0\xE1", "\xB0\xC1"},
        {"what GBK rejects is text here", "\x81\x30\x81\x7F\x81\xFF", "\x81\x30\x81\x7F\x81\x9F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        textops::upper(text, sb);
        EXPECT_EQ(text, c.upper);
    }
}

// A lead byte followed by a trail outside 0x40–0x7E and 0x80–0xFE is no character. upper then
// throws std::invalid_argument and leaves the text empty rather than half converted.
// hasInvalidCharacter reports the same text as invalid without changing it.
TEST(MbText, UpperRejectsPairsThatAreNoCharacterAndEmptiesTheText)
{
    const std::string cases[] = {
        "a\x81\x30",     // digit
        "\x81\x3F",      // just below 0x40
        "\x81\x7F",
        "\x81\xFF",
        "abc\x81\n",     // line end as trail byte
        "abc\x81\r",
        "\xB0\xA1\xFE ", // space as trail byte, after a good character
    };
    for (const std::string& bad : cases) {
        SCOPED_TRACE(testing::PrintToString(bad));
        std::string text = bad;
        EXPECT_THROW(textops::upper(text, gbk), std::invalid_argument);
        EXPECT_TRUE(text.empty());
        EXPECT_TRUE(textops::hasInvalidCharacter(bad, gbk));
    }
    // The edges of the good trail bytes.
    for (const std::string good : {"\x81\x40", "\x81\x7E", "\x81\x80", "\x81\xFE"}) {
        SCOPED_TRACE(testing::PrintToString(good));
        std::string text = good;
        // The boundary trails 0x40, 0x7E, 0x80 and 0xFE are accepted, and since these pairs are no
        // letters they come back unchanged.
        EXPECT_NO_THROW(textops::upper(text, gbk));
        EXPECT_EQ(text, good);
        EXPECT_FALSE(textops::hasInvalidCharacter(good, gbk));
    }
}

// Trailing space, tab, CR, LF, vertical tab and form feed are removed, but only while each is a
// character of its own. Under GBK a space or LF right after a lead byte is that lead's trail and
// stops the trim. The single-byte page treats 0x81 as a character and trims past it. 0xA0 and a
// lone lead at the end also stop the trim.
TEST(MbText, TrimRightSpace)
{
    struct Case {
        const char* name;
        std::string text;
        std::string gbk;
        std::string singleByte;
    };
    const Case cases[] = {
        {"space, tab, CR, LF", "abc \t\r\n", "abc", "abc"},
        {"vertical tab and form feed", "abc\x0B\x0C", "abc", "abc"},
        {"only line ends", "\n\n", "", ""},
        {"only white space", " \t ", "", ""},
        {"leading space stays", "  abc  ", "  abc", "  abc"},
        {"ideographic space is no white space", "abc\xA1\xA1", "abc\xA1\xA1", "abc\xA1\xA1"},
        {"LF as trail byte stays", "abc\x81\n", "abc\x81\n", "abc\x81"},
        {"space as trail byte stays", "abc\x81 ", "abc\x81 ", "abc\x81"},
        {"white space after a pair goes", "a\x81\x41 \r\n", "a\x81\x41", "a\x81\x41"},
        {"0xA0 is no white space", "abc\xA0", "abc\xA0", "abc\xA0"},
        {"lone lead at the end stays", "abc \x81", "abc \x81", "abc \x81"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        textops::trimRightSpace(text, gbk);
        EXPECT_EQ(text, c.gbk);
        // Reset to the input so the single-byte run starts from the same text.
        text = c.text;
        textops::trimRightSpace(text, sb);
        EXPECT_EQ(text, c.singleByte);
    }
}

// left and right count bytes. Zero or a negative count gives "", and a count past the length gives
// the whole text.
TEST(MbText, LeftAndRight)
{
    EXPECT_EQ(textops::left("abc", 5), "abc");
    EXPECT_EQ(textops::left("abc", 3), "abc");
    EXPECT_EQ(textops::left("abc", 2), "ab");
    EXPECT_EQ(textops::left("abc", 0), "");
    EXPECT_EQ(textops::left("abc", -1), "");
    EXPECT_EQ(textops::right("abc", 0), "");
    EXPECT_EQ(textops::right("abc", -4), "");
    EXPECT_EQ(textops::right("abc", 2), "bc");
    EXPECT_EQ(textops::right("abc", 5), "abc");
    // Bytes, not characters: a cut may split a two-byte character.
    EXPECT_EQ(textops::left("\xB0\xA1", 1), "\xB0");
    EXPECT_EQ(textops::right("\xB0\xA1", 1), "\xA1");
}

// decimal writes an unsigned 64-bit value in base ten. The UINT64_MAX case checks that the top
// value keeps all twenty digits with no sign or wrap.
TEST(MbText, Decimal)
{
    EXPECT_EQ(textops::decimal(0), "0");
    EXPECT_EQ(textops::decimal(7), "7");
    EXPECT_EQ(textops::decimal(10), "10");
    EXPECT_EQ(textops::decimal(12345678), "12345678");
    EXPECT_EQ(textops::decimal(UINT64_MAX), "18446744073709551615");
}

} // namespace
