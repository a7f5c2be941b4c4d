/*
 * Tests conversion between Qt strings and code-page bytes in both directions. platform::toCodePage
 * turns text into code page 936 bytes, and a character outside that code page into its four-byte
 * GB18030 form. platform::fromCodePage turns bytes back into text, with U+FFFD where a byte
 * sequence is no character. UnrepresentableTextError carries a refused character, and its message
 * is itself code-page bytes that read back as Chinese text.
 */
#include <string>

#include <QString>

#include <gtest/gtest.h>

#include "platform/CodePageText.h"
#include "platform/UnrepresentableTextError.h"

namespace {

// One conversion case: with refused at 0 the text must convert to exactly these bytes; otherwise
// the conversion must throw for that character.
struct ToCodePageCase {
    const char* name;
    QString text;
    std::string bytes;   // expected code-page bytes, when convertible
    char32_t refused;    // the character named by the refusal, else 0
};

// Typed text becomes code page 936, and a character outside it its GB18030 form.
TEST(CodePageText, TypedTextBecomesGbkOrItsGb18030Form)
{
    const ToCodePageCase cases[] = {
        {"ascii", QStringLiteral("abc 123"), "abc 123", 0},
        {"empty", QString(), "", 0},
        {"chinese", QStringLiteral(u"汉字"), "\xBA\xBA\xD7\xD6", 0},
        {"full-width punctuation", QStringLiteral(u"：，"), "\xA3\xBA\xA3\xAC", 0},
        {"euro sign", QStringLiteral(u"€"), "\x80", 0},
        {"hangul takes its four-byte form", QStringLiteral(u"a한b"), "a\x83\x36\x84\x33" "b", 0},
        {"emoji takes its four-byte form", QString::fromUtf8("x\xF0\x9F\x98\x80"), "x\x94\x39\xFC\x36", 0},
        {"a character the 2022 edition moved", QStringLiteral(u"\uFE10"), "\xA6\xD9", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refused == 0) {
            EXPECT_EQ(platform::toCodePage(c.text), c.bytes);
            continue;
        }
        // A refused case must not convert: reaching ADD_FAILURE means toCodePage returned. The
        // catch checks that the error names the same character and that its message holds a U+
        // code.
        try {
            platform::toCodePage(c.text);
            ADD_FAILURE() << "converted a character that the code page cannot hold";
        } catch (const UnrepresentableTextError& e) {
            EXPECT_EQ(e.character(), c.refused);
            EXPECT_NE(e.message().find("U+"), std::string::npos);
        }
    }
}

TEST(CodePageText, RefusalMessageIsChineseAndNamesTheCharacter)
{
    // U+D55C is the hangul character that the first test converts to its four-byte form; the error
    // is built directly here so that only its message is checked.
    const UnrepresentableTextError error(U'\uD55C');
    // The message is code-page bytes, so it is read back through fromCodePage; a U+FFFD in the
    // result would show bytes that the code page cannot decode.
    const QString text = platform::fromCodePage(error.message());
    EXPECT_TRUE(text.contains(QStringLiteral("U+D55C"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(u"文件没有改动"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(0xFFFD)));
}

// Decoding keeps going past bad input: a lone lead byte at the end becomes one U+FFFD, and a lead
// byte followed by a byte that cannot finish a pair becomes U+FFFD while that second byte is read
// again on its own, as the space kept from "\x81\x20z" shows.
TEST(CodePageText, BytesBecomeText)
{
    const struct {
        const char* name;
        std::string bytes;
        QString text;
    } cases[] = {
        {"ascii", "2.1", QStringLiteral("2.1")},
        {"chinese", "\xCE\xC4\xBC\xFE", QStringLiteral(u"文件")},
        {"markup stays text", "<html>", QStringLiteral("<html>")},
        {"lone lead byte at the end", "a\x81", QStringLiteral(u"a\uFFFD")},
        {"pair that is no character", "\x81\x20z", QStringLiteral(u"\uFFFD z")},
        {"four-byte character", "\x94\x39\xFC\x36", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"euro sign", "\x80", QStringLiteral(u"€")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::fromCodePage(c.bytes), c.text);
    }
}

} // namespace
