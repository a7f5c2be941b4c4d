// The changed lines the diff view shows, read out of a dry run's hunks.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batchui/HunkChanges.h"

namespace batchui {

bool operator==(const Change& a, const Change& b)
{
    return a.line == b.line && a.before == b.before && a.after == b.after;
}

void PrintTo(const Change& c, std::ostream* os)
{
    *os << c.line << ": \"" << c.before << "\" -> \"" << c.after << "\"";
}

} // namespace batchui

namespace {

using batchui::Change;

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
        std::vector<Change> changes;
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
            const batchui::HunkChanges read = batchui::readHunkChanges(buffer(c.hunks, limit), 1000, 1 << 20);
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

    batchui::HunkChanges read = batchui::readHunkChanges(buffer(hunks), 3, 1 << 20);
    ASSERT_EQ(read.changes.size(), 3u);
    EXPECT_EQ(read.changes[2], (Change{3, "old2\n", "new2\n"}));
    EXPECT_EQ(read.leftOut, 4u);

    // Ten bytes a change: the fifth is the last within 60; the long line
    // passes the bound, and the short one after it is not kept either.
    read = batchui::readHunkChanges(buffer(hunks), 1000, 60);
    EXPECT_EQ(read.changes.size(), 5u);
    EXPECT_EQ(read.leftOut, 2u);
}

} // namespace
