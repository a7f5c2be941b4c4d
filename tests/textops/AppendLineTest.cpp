// Appending a line unless present, on real files: which lines count as equal
// to the content, and what reaches the disk.
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/textops/FileBytes.h"
#include "tests/textops/RecordingSink.h"
#include "tests/textops/TempFolder.h"
#include "tests/textops/Watchdog.h"
#include "textops/Messages.h"
#include "ui/TextFileEditor.h"

namespace messages = textops::messages;

namespace {

// 1 << 20 is 1048576 bytes, the block size the presence check reads in; the last two tests use it
// to build a line longer than a block and to place a line across a block boundary.
constexpr std::size_t kMiB = 1 << 20;

// The bytes an append adds: CR LF, the content as typed, CR LF.
std::string appended(const std::string& content)
{
    // For empty content this is "\r\n\r\n", four bytes, which is why an absent line adds
    // content.size() + 4 bytes in LineLongerThanABlock.
    return "\r\n" + content + "\r\n";
}

// One row of PresenceCheck: the bytes written to the file, the content passed to AppendLine,
// matchCase (0 compares ignoring case, 1 compares as typed), and whether the content counts as
// already present.
struct PresenceCase {
    const char* name;
    std::string file;
    std::string content;
    int matchCase;
    bool present;
};

// Runs one row with the check on (third argument 1). Present means result 0 and the file unchanged
// byte for byte. Absent means result 1 and the file gains appended(content). In both cases no
// message is recorded and Failed() stays false.
void expectPresence(const PresenceCase& c)
{
    // Many rows share one test, so the row's name is attached to any failed expectation.
    SCOPED_TRACE(c.name);
    TempFolder folder;
    writeBytes("t.txt", c.file);
    RecordingSink sink;
    CTextFileEditor editor(sink);
    const int result = editor.AppendLine("t.txt", c.content, 1, c.matchCase);
    EXPECT_EQ(result, c.present ? 0 : 1);
    EXPECT_TRUE(readBytes("t.txt") == (c.present ? c.file : c.file + appended(c.content)));
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_FALSE(editor.Failed());
}

TEST(AppendLine, PresenceCheck)
{
    // The rows pin down what counts as equal. Spaces and tabs are trimmed from the end of a file
    // line, but not from its start and not from the content. CR, LF and CR LF each end a line, and
    // a final line without a line end is still tested. NUL bytes are skipped, and 0x1A is ordinary
    // data. The byte after a lead byte is a trail byte, so it is never a line end or trimmed
    // space. Empty content matches an empty or white-space line, including the empty one after a
    // final line end.
    const PresenceCase cases[] = {
        {"second line trimmed equals", "x\r\nabc\r\n", "abc", 1, true},
        {"case ignored", "x\r\nabc\r\n", "ABC", 0, true},
        {"case matters", "x\r\nabc\r\n", "ABC", 1, false},
        {"trailing space and tab are trimmed", "abc \t\r\nx", "abc", 1, true},
        {"leading spaces are not", "  abc\r\n", "abc", 1, false},
        {"content with leading space", "abc\r\n", " abc", 1, false},
        {"final line without a line end", "x\r\nabc", "abc", 1, true},
        {"bare LF line end", "abc\nx", "abc", 1, true},
        {"bare CR line end", "x\rabc\ry", "abc", 1, true},
        {"longer line", "abcd\r\n", "abc", 1, false},
        {"shorter line", "ab\r\n", "abc", 1, false},
        {"content ending in space against a trimmed line", "abc \r\n", "abc ", 1, false},
        {"content ending in space as the final line", "x\r\nabc ", "abc ", 1, true},
        {"empty content, empty file", "", "", 1, true},
        {"empty content, file ending with a line end", "x\r\n", "", 1, true},
        {"empty content, a line of white space", "x\r\n \t\r\nabc", "", 0, true},
        {"empty content, no empty line", "x\r\nabc", "", 1, false},
        {"0xFF line, then the line", "\xFF\r\nabc\r\n", "abc", 1, true},
        {"0x1A is data: the line after it is tested", "x\x1A\r\nabc\r\n", "abc", 1, true},
        {"0x1A is data: part of its line", "abc\x1A\r\n", "abc", 1, false},
        {"NUL bytes are skipped", std::string("a\0bc\0\r\n", 7), "abc", 1, true},
        {"NUL bytes are skipped, case ignored", std::string("\0A\0Bc\r\n", 7), "abc", 0, true},
        {"NUL between a lead byte and its trail", std::string("\xD6\0\xD0\r\n", 5), "\xD6\xD0", 1, true},
        {"trail byte LF is no line end", "abc\x81\r\n", "abc", 1, false},
        {"trail byte space is not trimmed", "abc\x81 \r\n", "abc", 1, false},
        {"content ending in a pair with trail space", "abc\x81 \r\n", "abc\x81 ", 1, true},
        {"lone lead at the end of the file counts as the end", "x\r\nabc\x81", "abc", 1, true},
        {"ideographic space is not trimmed", "abc\xA1\xA1\r\n", "abc", 1, false},
        {"full-width, case ignored", "\xA3\xE1\xA3\xE2\r\n", "\xA3\xC1\xA3\xC2", 0, true},
        {"full-width, case matters", "\xA3\xE1\xA3\xE2\r\n", "\xA3\xC1\xA3\xC2", 1, false},
        {"Greek, case ignored", "\xA6\xC1\xA6\xC2\r\n", "\xA6\xA1\xA6\xA2", 0, true},
        {"Greek, case matters", "\xA6\xC1\xA6\xC2\r\n", "\xA6\xA1\xA6\xA2", 1, false},
        {"Cyrillic, case ignored", "\xA7\xA1\r\n", "\xA7\xD1", 0, true},
        {"Cyrillic, case matters", "\xA7\xA1\r\n", "\xA7\xD1", 1, false},
        {"a trail byte is no letter", "\x81\x61\r\n", "\x81\x41", 0, false},
        {"letter without a capital, case ignored", "\xA8\xA2\r\n", "\xA8\xA2", 0, true},
        {"Chinese text", "\xD6\xD0\xCE\xC4\r\n", "\xD6\xD0\xCE\xC4", 0, true},
        {"content with a line end equals an untrimmed line", "abc\r\n", "abc\n", 1, true},
        {"50% off", "x\r\n", "50% off", 1, false},
    };
    // Each row uses its own TempFolder, created inside expectPresence.
    for (const PresenceCase& c : cases)
        expectPresence(c);
}

// With the check off (third argument 0), the call always returns 1 and appends. This holds even
// when the line is present or the content is empty, and for both matchCase values.
TEST(AppendLine, WithoutTheCheckAlwaysAppends)
{
    struct Case {
        std::string file;
        std::string content;
    };
    const Case cases[] = {
        {"x\r\nabc\r\n", "abc"},
        {"x\r\nabc", ""},
        {"", ""},
        {"abc", "50% off"},
    };
    for (const Case& c : cases) {
        // The file bytes can be empty or hold CR LF, so they are printed escaped to tell the rows
        // apart.
        SCOPED_TRACE(testing::PrintToString(c.file));
        // Without the check, matchCase has nothing to compare, so both values must give the same
        // bytes.
        for (int matchCase : {0, 1}) {
            TempFolder folder;
            writeBytes("t.txt", c.file);
            RecordingSink sink;
            CTextFileEditor editor(sink);
            EXPECT_EQ(editor.AppendLine("t.txt", c.content, 0, matchCase), 1);
            EXPECT_EQ(readBytes("t.txt"), c.file + appended(c.content));
            EXPECT_TRUE(sink.messages.empty());
        }
    }
}

TEST(AppendLine, AppendsAsTyped)
{
    TempFolder folder;
    writeBytes("t.txt", "x\r\nabc\r\n");
    RecordingSink sink;
    CTextFileEditor editor(sink);
    // "ABC" compared as typed does not equal the existing "abc" line, so it is appended exactly as
    // given.
    EXPECT_EQ(editor.AppendLine("t.txt", "ABC", 1, 1), 1);
    EXPECT_EQ(readBytes("t.txt"), "x\r\nabc\r\n\r\nABC\r\n");
    // Now present: the appended line is found, in either case mode.
    EXPECT_EQ(editor.AppendLine("t.txt", "ABC", 1, 1), 0);
    // With case ignored, "abc" equals both the old "abc" line and the appended "ABC", so nothing
    // is written.
    EXPECT_EQ(editor.AppendLine("t.txt", "abc", 1, 0), 0);
    EXPECT_EQ(readBytes("t.txt"), "x\r\nabc\r\n\r\nABC\r\n");
    // Ignoring case changes the comparison, never what is written.
    EXPECT_EQ(editor.AppendLine("t.txt", "MiXeD", 1, 0), 1);
    EXPECT_EQ(readBytes("t.txt"), "x\r\nabc\r\n\r\nABC\r\n\r\nMiXeD\r\n");
}

TEST(AppendLine, MissingFileIsCreatedAfterTheMessage)
{
    TempFolder folder;
    RecordingSink sink;
    CTextFileEditor editor(sink);
    // With the check on, the failed read is reported as kUnableToOpen. The append still creates
    // the file, returns 1 and leaves Failed() false. The file holds only the seven appended bytes.
    EXPECT_EQ(editor.AppendLine("new.txt", "abc", 1, 0), 1);
    EXPECT_EQ(sink.messages, std::vector<std::string>{messages::kUnableToOpen});
    EXPECT_EQ(readBytes("new.txt"), "\r\nabc\r\n");
    EXPECT_FALSE(editor.Failed());

    // Without the check there is nothing to read and nothing to tell.
    RecordingSink quiet;
    CTextFileEditor editor2(quiet);
    // With the check off, no read is tried, so a missing file gives no message at all.
    EXPECT_EQ(editor2.AppendLine("new2.txt", "abc", 0, 1), 1);
    EXPECT_TRUE(quiet.messages.empty());
    EXPECT_EQ(readBytes("new2.txt"), "\r\nabc\r\n");
}

// A file that can neither be read nor created: the message of the check, if
// any, and nothing else; the result is 0 and the operation failed.
TEST(AppendLine, FileThatCannotBeCreatedWritesNothing)
{
    TempFolder folder;
    // An empty path and a path inside a missing folder can be neither opened nor created.
    for (const char* path : {"", "no/such/folder.txt"}) {
        for (int onlyIfAbsent : {0, 1}) {
            SCOPED_TRACE(std::string(path) + (onlyIfAbsent ? " with the check" : " without the check"));
            RecordingSink sink;
            CTextFileEditor editor(sink);
            // Result 0 and Failed() true in both modes; kUnableToOpen appears only when the check
            // tried to read.
            EXPECT_EQ(editor.AppendLine(path, "abc", onlyIfAbsent, 1), 0);
            EXPECT_EQ(sink.messages, onlyIfAbsent ? std::vector<std::string>{messages::kUnableToOpen}
                                                  : std::vector<std::string>{});
            EXPECT_TRUE(editor.Failed());
        }
    }
    // The failed attempts leave no file behind in the working folder.
    EXPECT_TRUE(entriesOf(".").empty());
}

TEST(AppendLine, NotARegularFile)
{
    TempFolder folder;
    ASSERT_EQ(::mkdir("dir", 0755), 0);
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    for (const char* path : {"dir", "fifo"}) {
        for (int onlyIfAbsent : {0, 1}) {
            SCOPED_TRACE(std::string(path) + (onlyIfAbsent ? " with the check" : " without the check"));
            // The limit is 20, in whatever unit Watchdog takes; opening a FIFO that has no peer
            // must return rather than wait.
            Watchdog watchdog(20); // a FIFO with no reader or writer must not block
            RecordingSink sink;
            CTextFileEditor editor(sink);
            EXPECT_EQ(editor.AppendLine(path, "abc", onlyIfAbsent, 1), 0);
            // Unlike a missing file, a directory or FIFO gives kUnableToOpen even without the
            // check, and nothing is appended.
            EXPECT_EQ(sink.messages, std::vector<std::string>{messages::kUnableToOpen});
            EXPECT_TRUE(editor.Failed());
        }
    }
    // Nothing is created inside the directory.
    EXPECT_TRUE(entriesOf("dir").empty());
    // The FIFO is still a FIFO afterwards, so it was not replaced by a regular file.
    EXPECT_TRUE(S_ISFIFO(lstatOf("fifo").st_mode));
    EXPECT_EQ(entriesOf("."), (std::set<std::string>{"dir", "fifo"}));
}

// A UTF-16 file of an odd length, or with a surrogate out of its pair, is refused.
TEST(AppendLine, MalformedUtf16FileIsRefusedAndUnchanged)
{
    TempFolder folder;
    // The first file is nine bytes, an odd length after its two-byte mark; the second has a
    // surrogate out of its pair.
    const std::string files[] = {
        std::string("\xFF\xFE" "a\0b\0\r\0\n", 9),
        std::string("\xFE\xFF\0a\xDC\0\0b\0\r\0\n", 12),
    };
    for (const std::string& bytes : files) {
        for (int onlyIfAbsent : {0, 1}) {
            writeBytes("u.txt", bytes);
            RecordingSink sink;
            CTextFileEditor editor(sink);
            EXPECT_EQ(editor.AppendLine("u.txt", "abc", onlyIfAbsent, 1), 0);
            // Both modes refuse the file with kUtf16Malformed and result 0. The bytes on disk are
            // left untouched.
            EXPECT_EQ(sink.messages, std::vector<std::string>{messages::kUtf16Malformed});
            EXPECT_TRUE(editor.Failed());
            EXPECT_EQ(readBytes("u.txt"), bytes);
        }
    }
}

TEST(AppendLine, SymbolicLinkStaysALinkAndItsTargetGetsTheLine)
{
    TempFolder folder;
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    writeBytes("sub/target.txt", "x\r\n");
    // The link's target lies in a subfolder, so the test can see where the append's writes land.
    ASSERT_EQ(::symlink("sub/target.txt", "link.txt"), 0);
    for (int onlyIfAbsent : {0, 1}) {
        RecordingSink sink;
        CTextFileEditor editor(sink);
        // "one" is appended without the check and "two" with it. "two" is absent from the target,
        // so both calls return 1.
        EXPECT_EQ(editor.AppendLine("link.txt", onlyIfAbsent ? "two" : "one", onlyIfAbsent, 1), 1);
        EXPECT_TRUE(sink.messages.empty());
    }
    // The link itself is still a symbolic link, not a regular file put in its place.
    EXPECT_TRUE(S_ISLNK(lstatOf("link.txt").st_mode));
    // Both lines reach the target in call order, and no stray file appears beside it.
    EXPECT_EQ(readBytes("sub/target.txt"), "x\r\n\r\none\r\n\r\ntwo\r\n");
    EXPECT_EQ(entriesOf("sub"), std::set<std::string>{"target.txt"});
}

TEST(AppendLine, PairThatIsNoCharacterEndsTheAppendAndAppendsNothing)
{
    struct Case {
        const char* name;
        std::string file;
        std::string content;
        int onlyIfAbsent;
    };
    // A bad lead/trail pair in the content, or in any line of the file, stops the call. This
    // includes a line after one that already matches, and a lead byte followed by CR.
    const Case cases[] = {
        {"in the content", "x\r\n", "ab\x81\x30", 1},
        {"in the content, without the check", "x\r\n", "\x81\x7F", 0},
        {"in a line of the file", "x\r\nab\x81\x30\r\n", "abc", 1},
        {"in a line after the one that matches", "abc\r\n\x81\xFF\r\n", "abc", 1},
        {"lead byte before a line end", "abc\x81\r\n", "abc", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeBytes("t.txt", c.file);
        RecordingSink sink;
        CTextFileEditor editor(sink);
        EXPECT_EQ(editor.AppendLine("t.txt", c.content, c.onlyIfAbsent, 0), 0);
        EXPECT_EQ(readBytes("t.txt"), c.file);
        EXPECT_TRUE(sink.messages.empty());
        // Such a pair gives result 0 and leaves the file unchanged. It is recorded in errors as
        // kImproperArgument, not in messages.
        EXPECT_EQ(sink.errors, std::vector<std::string>{messages::kImproperArgument});
    }
}

// A line longer than the 1 MiB block that the check reads in.
TEST(AppendLine, LineLongerThanABlock)
{
    // 1 MiB plus 1/8 MiB is 1179648 bytes, so the compared line cannot fit in one block.
    const std::string content(kMiB + kMiB / 8, 'k');
    struct Case {
        const char* name;
        std::string line;
        int matchCase;
        bool present;
    };
    // The first line spans the block in upper case, then ends with a space that is trimmed. The
    // second line is one 'k' longer than the content.
    const Case cases[] = {
        {"equal, case ignored", std::string(kMiB, 'K') + std::string(kMiB / 8, 'k') + " \r\n", 0, true},
        {"one byte longer", content + "k\r\n", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string bytes = "x\r\n" + c.line + "y\r\n";
        writeBytes("big.txt", bytes);
        RecordingSink sink;
        CTextFileEditor editor(sink);
        // The content is all 'k' when case matters and all 'K' when it is ignored. So the first
        // row only matches because case is ignored.
        EXPECT_EQ(editor.AppendLine("big.txt", c.matchCase ? content : std::string(content.size(), 'K'), 1, c.matchCase),
                  c.present ? 0 : 1);
        // An absent line grows the file by 1179648 + 4 = 1179652 bytes.
        EXPECT_EQ(readBytes("big.txt").size(), c.present ? bytes.size() : bytes.size() + content.size() + 4);
    }
}

// The check reads in 1 MiB blocks: a line that equals the content, or one that
// nearly does, with the block boundary at each of its bytes.
TEST(AppendLine, PresenceAcrossTheBlockBoundary)
{
    struct Case {
        const char* name;
        std::string line;
        std::string content;
        int matchCase;
        bool present;
    };
    const Case cases[] = {
        {"equal line", "abc\xD6\xD0\r\n", "abc\xD6\xD0", 1, true},
        {"equal line, case ignored", "aBc\xD6\xD0\r\n", "ABC\xD6\xD0", 0, true},
        {"equal after trimming", "abc\xD6\xD0 \t \r\n", "abc\xD6\xD0", 1, true},
        {"equal after trimming, case ignored", "abc\xD6\xD0 \t \r\n", "ABC\xD6\xD0", 0, true},
        {"longer line", "abc\xD6\xD0x\r\n", "abc\xD6\xD0", 1, false},
        {"longer line, case ignored", "abc\xD6\xD0x\r\n", "ABC\xD6\xD0", 0, false},
        {"content found inside a longer line", "xabc\xD6\xD0\r\n", "abc\xD6\xD0", 1, false},
    };
    // The tail adds 3000 filler lines and an unterminated "last" line, so the file goes on well
    // past the tested line.
    const std::string tail = fillerLines(3000) + "last";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // Boundary before the line, at each of its bytes, and just after it.
        for (std::size_t at = 0; at <= c.line.size(); ++at) {
            SCOPED_TRACE(at);
            const std::string bytes = fillerLines(kMiB - at) + c.line + tail;
            writeBytes("big.txt", bytes);
            RecordingSink sink;
            CTextFileEditor editor(sink);
            EXPECT_EQ(editor.AppendLine("big.txt", c.content, 1, c.matchCase), c.present ? 0 : 1);
            const std::string after = readBytes("big.txt");
            // Equality is checked with ==, so a present line must leave every byte as it was, and
            // an absent one must add exactly appended(content).
            EXPECT_TRUE(after == (c.present ? bytes : bytes + appended(c.content)));
        }
    }
}

} // namespace
