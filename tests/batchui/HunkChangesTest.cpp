// The changed lines the diff view shows, read out of a dry run's hunks.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batchui/HunkChanges.h"
#include "textops/encoding/CodePage.h"
#include "textops/encoding/FileEncoding.h"

namespace batchui {

bool operator==(const ChangedRun& a, const ChangedRun& b)
{
    return a.line == b.line && a.before == b.before && a.after == b.after;
}

void PrintTo(const ChangedRun& c, std::ostream* os)
{
    // Long texts by their size and ends.
    auto shown = [](const std::string& text) {
        return text.size() <= 80 ? text : text.substr(0, 30) + "[" + std::to_string(text.size()) + " bytes]" + text.substr(text.size() - 30);
    };
    *os << c.line << (c.cutStart ? ": ..." : ": ") << '"' << shown(c.before) << '"' << (c.beforeCutEnd ? "..." : "")
        << " -> \"" << shown(c.after) << '"' << (c.afterCutEnd ? "..." : "");
}

} // namespace batchui

namespace {

using batchui::ChangedRun;

const textops::Encoding& utf8()
{
    return textops::encodingFor(textops::EncodingChoice::Utf8);
}

// Whether a character of `text` starts at `offset` (or the text ends there).
bool startsCharacter(const textops::Encoding& encoding, const std::string& text, std::size_t offset)
{
    std::size_t at = 0;
    while (at < offset)
        at += encoding.charLength(reinterpret_cast<const unsigned char*>(text.data()) + at, text.size() - at);
    return at == offset;
}

batchui::HunkBounds bounds(std::size_t changes, std::size_t bytes)
{
    batchui::HunkBounds b;
    b.changes = changes;
    b.bytes = bytes;
    return b;
}

textops::SpillBuffer buffer(const std::string& bytes, std::size_t memoryLimit = textops::SpillBuffer::kDefaultMemoryLimit)
{
    textops::SpillBuffer b(memoryLimit);
    b.append(bytes);
    return b;
}

TEST(HunkChanges, ChangedLinesComeOutBeforeAndAfterWithoutContext)
{
    const struct {
        const char* name;
        std::string hunks;
        std::vector<ChangedRun> changes;
    } cases[] = {
        {"one line among context",
         "@@ -1,4 +1,4 @@\n a\n-old b\r\n+new b\r\n c\n d\n",
         {{2, "old b\r\n", "new b\r\n"}}},
        {"two hunks, a run of lines paired one by one",
         "@@ -8,5 +8,5 @@\n x\n-o1\n-o2\n+n1\n+n2\n y\n z\n@@ -40,3 +40,3 @@\n p\n-o3\n+n3\n q\n",
         {{9, "o1\n", "n1\n"}, {10, "o2\n", "n2\n"}, {41, "o3\n", "n3\n"}}},
        {"a replacement that brings a line end: one change",
         "@@ -1,1 +1,2 @@\n-a,b\n+a\n+b\n",
         {{1, "a,b\n", "a\nb\n"}}},
        {"the last line without a line end",
         "@@ -2,2 +2,2 @@\n k\n-old\n\\ No newline at end of file\n+new\n\\ No newline at end of file\n",
         {{3, "old\n", "new\n"}}},
        {"an append after a last line without a line end",
         "@@ -1,2 +1,3 @@\n k\n-last\n\\ No newline at end of file\n+last\n+added\n",
         {{2, "last\n", "last\nadded\n"}}},
        {"an append to an empty file", "@@ -0,0 +1 @@\n+added\n", {{1, "", "added\n"}}},
        // GBK bytes go through as they are, whatever their second byte.
        {"GBK text", "@@ -1 +1 @@\n-\xb7\xfe\xce\xf1=\xbe\xc9\n+\xb7\xfe\xce\xf1=\xd0\xc2\n",
         {{1, "\xb7\xfe\xce\xf1=\xbe\xc9\n", "\xb7\xfe\xce\xf1=\xd0\xc2\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read whole, and in pieces of one byte from a buffer that spilled.
        for (std::size_t limit : {textops::SpillBuffer::kDefaultMemoryLimit, std::size_t{1}}) {
            const batchui::HunkChanges read = batchui::readHunkChanges(buffer(c.hunks, limit), utf8());
            EXPECT_EQ(read.changes, c.changes);
            EXPECT_EQ(read.leftOut, 0u);
        }
    }
}

// Past either bound the changes are only counted, those after too.
TEST(HunkChanges, KeepsTheFirstChangesWithinTheBoundsAndCountsTheRest)
{
    std::string hunks = "@@ -1,5 +1,5 @@\n";
    for (int k = 0; k < 5; ++k)
        hunks += "-old" + std::to_string(k) + "\n+new" + std::to_string(k) + "\n";
    // A long line, then a short one that would fit.
    hunks += "@@ -20,2 +20,2 @@\n-" + std::string(100, 'x') + "\n+y\n-s\n+t\n";

    batchui::HunkChanges read = batchui::readHunkChanges(buffer(hunks), utf8(), bounds(3, 1 << 20));
    ASSERT_EQ(read.changes.size(), 3u);
    EXPECT_EQ(read.changes[2], (ChangedRun{3, "old2\n", "new2\n"}));
    EXPECT_EQ(read.leftOut, 4u);

    // Ten bytes a change: the fifth is the last within 60; the long line
    // passes the bound, and the short one after it is not kept either.
    read = batchui::readHunkChanges(buffer(hunks), utf8(), bounds(1000, 60));
    EXPECT_EQ(read.changes.size(), 5u);
    EXPECT_EQ(read.leftOut, 2u);
}

// A run of changed lines larger than the bound on bytes: its first lines
// are kept, the others counted; nothing is left blank.
TEST(HunkChanges, ALongRunOfChangedLinesKeepsItsFirstLines)
{
    const std::string pad(190, 'x');
    std::string hunks = "@@ -1,10000 +1,10000 @@\n";
    for (int k = 0; k < 10000; ++k)
        hunks += "-old" + std::to_string(k) + pad + "\n";
    for (int k = 0; k < 10000; ++k)
        hunks += "+new" + std::to_string(k) + pad + "\n";
    const struct {
        const char* name;
        batchui::HunkBounds bounds;
        std::size_t kept;
    } cases[] = {
        {"as many as the window keeps", {}, 1000},
        {"as many as fit in the bytes", bounds(1000, 4000), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const batchui::HunkChanges read = batchui::readHunkChanges(buffer(hunks), utf8(), c.bounds);
        ASSERT_EQ(read.changes.size(), c.kept);
        EXPECT_EQ(read.changes.front(), (ChangedRun{1, "old0" + pad + "\n", "new0" + pad + "\n"}));
        EXPECT_EQ(read.changes.back().line, c.kept);
        EXPECT_EQ(read.leftOut, 10000 - c.kept);
    }
}

// A line too long to show whole is shown as a window around the place where
// it changes: from whole characters before it to whole characters after it,
// the new side's end moved by what the change inserts, so that both end on
// the same text.
TEST(HunkChanges, ALongLineIsShownAroundItsChange)
{
    // 啊 and 阿 in GBK, whose bytes would pair up wrongly from an odd place;
    // 旧 becomes 新的 (two bytes more).
    const std::string gbkBefore = "\xB0\xA1\xB0\xA2";
    const std::string gbkOld = "\xBE\xC9";
    const std::string gbkNew = "\xD0\xC2\xB5\xC4";
    const struct {
        const char* name;
        const textops::Encoding& encoding;
        std::string unit, old, now;
        std::size_t before, after; // units of text before and after the change
    } cases[] = {
        {"a line of 960 KB, UTF-8", utf8(), "ab汉字", "旧地址", "新的地址", 60000, 40000},
        {"a line of 960 KB, GBK, read across pieces", textops::CodePage::gb18030(), gbkBefore, gbkOld, gbkNew, 150000, 90000},
        {"the change near the line's start", utf8(), "ab汉字", "旧地址", "新地址", 3, 200000},
        {"the change where a piece of 1 KiB starts", utf8(), "ab汉字", "旧地址", "新地址", 128, 1000},
        {"the change near the line's end", utf8(), "ab汉字", "旧地址", "新地址", 200000, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string head, tail;
        for (std::size_t k = 0; k < c.before; ++k)
            head += c.unit;
        for (std::size_t k = 0; k < c.after; ++k)
            tail += c.unit;
        const std::string hunks = "@@ -7 +7 @@\n-" + head + c.old + tail + "\n+" + head + c.now + tail + "\n";
        const batchui::HunkBounds b;
        const batchui::HunkChanges read = batchui::readHunkChanges(buffer(hunks), c.encoding, b);
        ASSERT_EQ(read.changes.size(), 1u);
        EXPECT_EQ(read.leftOut, 0u);
        const ChangedRun& change = read.changes.front();
        EXPECT_EQ(change.line, 7u);
        // The window holds the change with up to `lead` bytes before it,
        // from the start of a character.
        const std::size_t at = change.before.find(c.old);
        ASSERT_NE(at, std::string::npos) << testing::PrintToString(change);
        EXPECT_LE(at, b.lead);
        EXPECT_GT(at + 4, std::min(head.size(), b.lead));
        EXPECT_TRUE(startsCharacter(c.encoding, head, head.size() - at));
        EXPECT_EQ(change.cutStart, head.size() > at);
        EXPECT_EQ(change.before.substr(0, at), head.substr(head.size() - at));
        // Both end on the same text after the change, at the end of a character.
        const std::string after = change.before.substr(at + c.old.size());
        EXPECT_EQ(change.after, change.before.substr(0, at) + c.now + after);
        EXPECT_EQ(change.beforeCutEnd, change.afterCutEnd);
        if (change.beforeCutEnd) {
            EXPECT_EQ(after, tail.substr(0, after.size()));
            EXPECT_TRUE(startsCharacter(c.encoding, tail, after.size()));
            EXPECT_GE(after.size() + c.old.size() + 4, b.tail);
        } else {
            EXPECT_EQ(after, tail + "\n");
        }
        EXPECT_LE(change.before.size(), b.lead + b.tail + 3);
    }
}

// A run whose count of lines changes (a replacement that joins lines) too
// long to show whole: the window starts on the first line that differs, and
// its line number says which.
TEST(HunkChanges, ALongRunThatJoinsLinesIsShownFromItsFirstDifference)
{
    std::string oldLines, newLine;
    for (int k = 0; k < 3000; ++k) {
        oldLines += "-line " + std::to_string(k) + " of the list\n";
        newLine += "line " + std::to_string(k) + " of the list";
        newLine += k < 2999 ? "; " : "\n";
    }
    const std::string hunks = "@@ -10,3002 +10,3 @@\n-same a\n-same b\n" + oldLines + "+same a\n+same b\n+" + newLine;
    const batchui::HunkChanges read = batchui::readHunkChanges(buffer(hunks), utf8());
    ASSERT_EQ(read.changes.size(), 1u);
    const ChangedRun& change = read.changes.front();
    EXPECT_EQ(change.line, 12u);
    EXPECT_FALSE(change.cutStart);
    EXPECT_TRUE(change.before.starts_with("line 0 of the list\nline 1 of the list\n")) << testing::PrintToString(change);
    EXPECT_TRUE(change.after.starts_with("line 0 of the list; line 1 of the list; ")) << testing::PrintToString(change);
    EXPECT_TRUE(change.beforeCutEnd);
    EXPECT_TRUE(change.afterCutEnd);
}

} // namespace
