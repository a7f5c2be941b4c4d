// Encodings: how a file's encoding is found from its bytes, and how typed
// texts are converted into it.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/textops/FileBytes.h"
#include "tests/textops/TempFolder.h"
#include "textops/encoding/CodePage.h"
#include "textops/encoding/EncodingDetection.h"
#include "textops/encoding/Iconv.h"
#include "textops/encoding/Utf8.h"

namespace {

using textops::CodePage;
using textops::Utf8;

// Three outcomes a detection can have. Cp936 is checked by the shape of the result, not by name:
// an encoding whose code page has four-byte characters.
enum class Found { Utf16, Utf8, Cp936 };

// `bom` is the expected `bomLength` and `fromPart` the expected `fromPart` flag. Both default to
// zero and false, so most cases leave them out.
struct DetectionCase {
    const char* name;
    std::string bytes;
    Found found;
    std::size_t bom = 0;
    bool fromPart = false;
};

// Repeats one 26-byte line until the size is reached or passed, so the result may overshoot. For
// example, 3u << 20 = 3145728 gives 120990 lines, or 3145740 bytes.
std::string asciiLines(std::size_t size)
{
    std::string s;
    while (s.size() < size)
        s += "plain ASCII line of text\r\n";
    return s;
}

TEST(EncodingDetection, FromTheFilesBytes)
{
    const std::string utf8Text = "\xE4\xB8\xAD\xE6\x96\x87" "Abc\n\xE4\xBB\xB7\xE6\xA0\xBC\n"; // 中文Abc 价格
    // In the two "long ASCII" cases the deciding bytes come after more than 3 MiB of ASCII, yet
    // `fromPart` is expected false. In the last case it is expected true, and UTF-8 is still the
    // answer even though a GBK pair ends the file.
    const DetectionCase cases[] = {
        {"empty file", "", Found::Cp936},
        {"ASCII only", "abc\r\ndef\r\n", Found::Cp936},
        {"UTF-16 little-endian mark", std::string("\xFF\xFE" "a\0", 4), Found::Utf16, 2},
        {"UTF-16 big-endian mark", std::string("\xFE\xFF\0a", 4), Found::Utf16, 2},
        {"UTF-8 mark", "\xEF\xBB\xBF" "abc\n", Found::Utf8, 3, true},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", Found::Utf8, 3, true},
        {"UTF-8 text", utf8Text, Found::Utf8},
        {"GBK text", "\xD6\xD0\xCE\xC4 Abc\r\n", Found::Cp936},
        {"GB18030 four-byte character", "x\x95\x32\x82\x36y\r\n", Found::Cp936},
        {"overlong UTF-8", "a\xC0\x80", Found::Cp936},
        {"surrogate in UTF-8", "a\xED\xA0\x80", Found::Cp936},
        {"UTF-8 cut off at the end", "a\xE4\xB8", Found::Cp936},
        {"a short GBK text that is also UTF-8", "\xC3\xA9", Found::Utf8},
        {"long ASCII, then UTF-8", asciiLines(3u << 20) + utf8Text, Found::Utf8},
        {"long ASCII, then GBK", asciiLines(3u << 20) + "\xD6\xD0\r\n", Found::Cp936},
        {"UTF-8 long enough to decide from its start", utf8Text + asciiLines(3u << 20) + "\xD6\xD0", Found::Utf8, 0, true},
    };
    TempFolder folder;
    for (const DetectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("f.txt", c.bytes);
        // The same file name is rewritten and reopened for each case, because `detectEncoding`
        // reads from a descriptor. A failed open ends the whole test, not just this case.
        const int fd = ::open("f.txt", O_RDONLY);
        ASSERT_GE(fd, 0);
        const textops::DetectedEncoding d = textops::detectEncoding(fd);
        ::close(fd);
        // A UTF-16 result carries no encoding object, only the flag. The other two need a non-null
        // encoding before it is examined, hence `ASSERT_NE` there.
        switch (c.found) {
        case Found::Utf16:
            EXPECT_EQ(d.encoding, nullptr);
            EXPECT_TRUE(d.utf16);
            break;
        case Found::Utf8:
            ASSERT_NE(d.encoding, nullptr);
            EXPECT_EQ(d.encoding->fastPath(), textops::Encoding::FastPath::Utf8);
            break;
        case Found::Cp936:
            ASSERT_NE(d.encoding, nullptr);
            ASSERT_NE(d.encoding->codePage(), nullptr);
            EXPECT_TRUE(d.encoding->codePage()->hasFourByteCharacters());
            break;
        }
        EXPECT_EQ(d.bomLength, c.bom);
        EXPECT_EQ(d.fromPart, c.fromPart);
    }
}

// Expected bytes come from the library's own encoder, so these checks also rest on `appendUtf8`
// being right.
std::string utf8Of(char32_t c)
{
    std::string s;
    textops::appendUtf8(c, s);
    return s;
}

// The characters whose mapping the 2022 edition of GB18030 moved away from
// the private use area: the conversion library must have the new table.
TEST(TextConversion, Gb18030Has2022Mappings)
{
    const struct {
        const char* bytes;
        char32_t code;
    } moved[] = {
        {"\xA6\xD9", 0xFE10}, {"\xA6\xDA", 0xFE12}, {"\xA6\xDB", 0xFE11}, {"\xA6\xDC", 0xFE13}, {"\xA6\xDD", 0xFE14},
        {"\xA6\xDE", 0xFE15}, {"\xA6\xDF", 0xFE16}, {"\xA6\xEC", 0xFE17}, {"\xA6\xED", 0xFE18}, {"\xA6\xF3", 0xFE19},
        {"\xFE\x59", 0x9FB4}, {"\xFE\x61", 0x9FB5}, {"\xFE\x66", 0x9FB6}, {"\xFE\x67", 0x9FB7}, {"\xFE\x6D", 0x9FB8},
        {"\xFE\x7E", 0x9FB9}, {"\xFE\x90", 0x9FBA}, {"\xFE\xA0", 0x9FBB},
    };
    // Each pair is checked in both directions, decoding the bytes and encoding the code point
    // back. A table that maps only one way still fails.
    for (const auto& m : moved) {
        SCOPED_TRACE(m.bytes);
        EXPECT_EQ(CodePage::gb18030().toUtf8(m.bytes), utf8Of(m.code));
        EXPECT_EQ(CodePage::gb18030().fromUtf8(utf8Of(m.code)), m.bytes);
    }
}

TEST(TextConversion, TypedTextIntoEachEncoding)
{
    // Code point 0x1F600 lies outside the basic plane, so it needs a four-byte form in GB18030 and
    // has no form in GBK.
    const std::string emoji = utf8Of(0x1F600);
    // Code page 936 keeps its own bytes; a character outside it takes its
    // GB18030 form, and the euro sign stays the code page's 0x80.
    EXPECT_EQ(CodePage::gb18030().fromUtf8("\xE4\xB8\xAD" "A"), "\xD6\xD0" "A");
    EXPECT_EQ(CodePage::gb18030().fromUtf8(emoji), "\x94\x39\xFC\x36");
    EXPECT_EQ(CodePage::gb18030().fromUtf8(utf8Of(0x20AC)), "\x80");
    EXPECT_EQ(CodePage::gb18030().toUtf8("\x80\x94\x39\xFC\x36"), utf8Of(0x20AC) + emoji);
    // Classic GBK cannot hold it: refused, and the character named.
    try {
        // A throw of any other type escapes the test and fails it. The expected offset 1 is the
        // position just after the leading "a".
        CodePage::gbk().fromUtf8("a" + emoji);
        ADD_FAILURE() << "GBK took a character it cannot hold";
    } catch (const textops::TextConversionError& e) {
        EXPECT_EQ(e.character(), 0x1F600u);
        EXPECT_EQ(e.offset(), 1u);
    }
    // Bytes that are no text are refused, never turned into '?'.
    EXPECT_THROW(Utf8::encoding().fromUtf8("a\xFF"), textops::TextConversionError);
    EXPECT_THROW(CodePage::gb18030().toUtf8("a\x81\x20"), textops::TextConversionError);
    EXPECT_EQ(Utf8::encoding().fromUtf8(emoji), emoji);
}

TEST(Encodings, Gb18030FourByteCharactersAreWholeAndMatchOnlyThemselves)
{
    const auto& enc = CodePage::gb18030();
    // Literal bytes are viewed as unsigned, with the length passed explicitly rather than found
    // from the terminator.
    const auto* four = reinterpret_cast<const unsigned char*>("\x95\x32\x82\x36");
    EXPECT_EQ(enc.charLength(four, 4), 4u);
    EXPECT_TRUE(enc.isCharacter(four, 4));
    unsigned char up[4];
    // The return value is the number of bytes written to `up`. A character with no case comes back
    // unchanged and at its full length.
    EXPECT_EQ(enc.upperChar(four, 4, up), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(up), 4), "\x95\x32\x82\x36");
    // Outside the ranges of code points: four bytes, but no character.
    const auto* none = reinterpret_cast<const unsigned char*>("\xFE\x39\xFE\x39");
    EXPECT_EQ(enc.charLength(none, 4), 4u);
    EXPECT_FALSE(enc.isCharacter(none, 4));
    // In classic code page 936 the same bytes are two pairs that are no characters.
    EXPECT_EQ(CodePage::gbk().charLength(four, 4), 2u);
    EXPECT_FALSE(CodePage::gbk().isCharacter(four, 2));
}

TEST(Encodings, Utf8UpperCaseMayChangeLength)
{
    const auto& enc = Utf8::encoding();
    unsigned char up[4];
    const auto* longS = reinterpret_cast<const unsigned char*>("\xC5\xBF"); // ſ
    // The upper-case form is shorter than the input: one byte written for two read, so callers
    // must use the returned length, not the input's.
    EXPECT_EQ(enc.upperChar(longS, 2, up), 1u);
    EXPECT_EQ(up[0], 'S');
    const auto* small = reinterpret_cast<const unsigned char*>("\xC8\xBF"); // ȿ
    ASSERT_EQ(enc.upperChar(small, 2, up), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(up), 3), "\xE2\xB1\xBE"); // Ȿ
    const auto* accented = reinterpret_cast<const unsigned char*>("\xC3\xA9"); // é
    ASSERT_EQ(enc.upperChar(accented, 2, up), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(up), 2), "\xC3\x89"); // É
    // A truncated sequence gives a length of one byte, not the full length its first byte
    // announces.
    EXPECT_EQ(enc.charLength(reinterpret_cast<const unsigned char*>("\xE4\xB8"), 2), 1u); // cut off: no character
}

} // namespace
