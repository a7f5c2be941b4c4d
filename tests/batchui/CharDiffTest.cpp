// What the diff view marks in a changed line, and how a file's bytes are
// shown.

#include <gtest/gtest.h>

#include "batchui/CharDiff.h"
#include "batchui/DisplayText.h"
#include "textops/encoding/CodePage.h"
#include "textops/encoding/FileEncoding.h"

using batchui::CharDiff;
using Span = CharDiff::Span;

namespace {

TEST(CharDiff, MarksWhatChangedOnEachSide)
{
    const struct {
        const char* name;
        QString before;
        QString after;
        QList<Span> removed;
        QList<Span> added;
    } cases[] = {
        {"one character", QStringLiteral(u"服务器=旧地址"), QStringLiteral(u"服务器=新地址"), {{4, 1}}, {{4, 1}}},
        // "e" is common to both words, too short to stand between two changes.
        {"a word", QStringLiteral("say hello there"), QStringLiteral("say bye there"), {{4, 5}}, {{4, 3}}},
        {"two places", QStringLiteral("old and old again"), QStringLiteral("new and new again"), {{0, 3}, {8, 3}}, {{0, 3}, {8, 3}}},
        {"an insertion", QStringLiteral("ab"), QStringLiteral("aXYb"), {}, {{1, 2}}},
        {"a deletion", QStringLiteral("a--b"), QStringLiteral("ab"), {{1, 2}}, {}},
        {"the same", QStringLiteral("same"), QStringLiteral("same"), {}, {}},
        // A character outside the BMP is one: its two UTF-16 units go together.
        {"a surrogate pair", QStringLiteral(u"a😀b"), QStringLiteral(u"a😃b"), {{1, 2}}, {{1, 2}}},
        {"a line end brought in", QStringLiteral("a,b"), QStringLiteral("a\nb"), {{1, 1}}, {{1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CharDiff diff = batchui::diffChars(c.before, c.after);
        EXPECT_EQ(diff.removed, c.removed);
        EXPECT_EQ(diff.added, c.added);
    }
}

// Lines too long for a table of every pair of characters: marked between
// their common start and end.
TEST(CharDiff, LongLinesAreMarkedFromTheirCommonEnds)
{
    const QString head(3000, QLatin1Char('h'));
    const QString before = head + QStringLiteral("x") + QString(1500, QLatin1Char('a')) + QStringLiteral("x") + head;
    const QString after = head + QStringLiteral("y") + QString(1500, QLatin1Char('b')) + QStringLiteral("y") + head;
    const CharDiff diff = batchui::diffChars(before, after);
    EXPECT_EQ(diff.removed, (QList<Span>{{3000, 1502}}));
    EXPECT_EQ(diff.added, (QList<Span>{{3000, 1502}}));
}

TEST(DisplayText, BytesOfAFileShowInItsEncoding)
{
    const textops::Encoding& gbk = textops::CodePage::gb18030();
    // 旧地址, then a GB18030 four-byte character (U+1F600), then a lead byte with no trail.
    EXPECT_EQ(batchui::displayText("\xBE\xC9\xB5\xD8\xD6\xB7 \x94\x39\xFC\x36 \x81", gbk),
              QStringLiteral(u"旧地址 😀 \uFFFD"));
    EXPECT_EQ(batchui::encodingLabel(&gbk), QStringLiteral("GBK"));
    EXPECT_EQ(batchui::encodingLabel(&textops::encodingFor(textops::EncodingChoice::Utf8), textops::Utf16Order::Be), QStringLiteral("UTF-16 BE"));
}

} // namespace
