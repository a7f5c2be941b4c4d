// Find and replace in a real file in a temporary folder: the bytes on disk
// afterwards, the count, the messages, and that no work file is left behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textops/FileBytes.h"
#include "tests/textops/RecordingSink.h"
#include "tests/textops/TempFolder.h"
#include "tests/textops/Watchdog.h"
#include "textops/encoding/CodePage.h"
#include "textops/base/FileSystem.h"
#include "textops/Messages.h"
#include "ui/TextFileEditor.h"

using textops::CodePage;
namespace messages = textops::messages;

namespace {

// 1,048,576 bytes, the block size the boundary tests place their bytes around.
constexpr std::size_t kMiB = 1 << 20;

// One rewrite: before and after are the file's raw bytes, count is what ReplaceInFile must return,
// and cp is the code page the editor reads with, GBK unless a row gives another.
struct FileCase {
    const char* name;
    std::string before;
    std::string find;
    std::string replace;
    // 1 makes case matter and 0 ignores it, passed straight to ReplaceInFile.
    int matchCase;
    std::string after;
    std::int64_t count;
    const CodePage* cp = &CodePage::gbk();
};

// Runs one case in its own folder and checks all a clean edit leaves: the count, the bytes, no
// message, no failure, and only t.txt in the folder, so no work file remains.
void expectRewrite(const FileCase& c)
{
    SCOPED_TRACE(c.name);
    TempFolder folder;
    writeBytes("t.txt", c.before);
    RecordingSink sink;
    CTextFileEditor editor(sink, *c.cp);
    EXPECT_EQ(editor.ReplaceInFile("t.txt", c.find, c.replace, c.matchCase), c.count);
    EXPECT_EQ(readBytes("t.txt"), c.after);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_FALSE(editor.Failed());
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
}

TEST(ReplaceInFile, Rewrites)
{
    // Worked example, "count is matches, not lines": "aaa" and "a" hold four 'a's on two lines, so
    // the count is 4. In "trail byte is never matched", under GBK 0x81 starts a two-byte character
    // that takes the 0x41 after it, so only the second line's 'A' changes; with the single-byte
    // code page every byte stands alone and that same 0x41 becomes 'B'.
    const FileCase cases[] = {
        {"bare LF stays, no final line end", "one\ntwo", "o", "0", 1, "0ne\ntw0", 2},
        {"CR LF line ends survive", "x\r\nab\r\n", "b", "c", 1, "x\r\nac\r\n", 1},
        {"a bare CR ends a line and stays", "a\rb", "b", "c", 1, "a\rc", 1},
        {"lines without a match keep every line end", "ab\nxy\nz\r\nq\rw\r\r\nab", "a", "c", 1,
         "cb\nxy\nz\r\nq\rw\r\r\ncb", 2},
        {"CR before CR LF", "a\r\r\nb\r", "b", "c", 1, "a\r\r\nc\r", 1},
        {"0xFF before a match", "z\xFF ab\r\nab", "a", "x", 1, "z\xFF xb\r\nxb", 2},
        {"only match on the last line without line end", "x\r\nab", "b", "c", 1, "x\r\nac", 1},
        {"percent signs are bytes", "100% done\r\n", "1", "2", 1, "200% done\r\n", 1},
        {"case ignored", "Hello HELLO\r\nhello\r\n", "hello", "Bye", 0, "Bye Bye\r\nBye\r\n", 3},
        {"count is matches, not lines", "aaa\r\na\r\n", "a", "b", 1, "bbb\r\nb\r\n", 4},
        {"search text never spans two lines", "ab\r\nab\r\n", "b\na", "-", 1, "ab\r\nab\r\n", 0},
        {"search text with its line end", "ab\nab", "b\n", "c\n", 1, "ac\nab", 1},
        {"an LF is found as itself only", "ab\r\nab", "b\n", "c\n", 1, "ab\r\nab", 0},
        {"replacement with a line end: its bytes as typed", "ab\r\n", "a", "x\ny", 1, "x\nyb\r\n", 1},
        {"trail byte is never matched", "\x81\x41\r\nA\r\n", "A", "B", 1, "\x81\x41\r\nB\r\n", 1},
        {"single byte: every byte is a boundary", "\x81\x41\r\n", "A", "B", 1, "\x81\x42\r\n", 1,
         &CodePage::singleByte()},
        {"full-width letters, case ignored", "\xA3\xE1\xA3\xC1\r\n", "\xA3\xC1", "z", 0, "zz\r\n", 2},
        {"NUL and 0x1A are carried through", std::string("a\x1A\0b\r\nab\0", 9), "b", "c", 1,
         std::string("a\x1A\0c\r\nac\0", 9), 2},
        {"a NUL is never matched", std::string("a\0b\r\n", 5), "ab", "x", 1, std::string("a\0b\r\n", 5), 0},
        {"a NUL ends a two-byte character", std::string("\x81\0A\r\n", 5), "A", "B", 1,
         std::string("\x81\0B\r\n", 5), 1},
        {"NUL between the match's neighbours", std::string("ab\0ab", 5), "ab", "c", 1, std::string("c\0c", 3), 2},
        {"a replacement that holds the search text, in one pass", "log\r\nlog log\n", "log", "logger", 1,
         "logger\r\nlogger logger\n", 3},
        {"the same once upper-cased", "abc\r\nx Abc\n", "abc", "ABC", 0, "ABC\r\nx ABC\n", 2},
        {"a 0x1A is data, lines after it are edited", "x\x1A\r\nab\r\n", "b", "c", 1, "x\x1A\r\nac\r\n", 1},
    };
    for (const FileCase& c : cases)
        expectRewrite(c);
}

TEST(ReplaceInFile, EmptySearchTextTouchesNothing)
{
    TempFolder folder;
    writeBytes("t.txt", "abc\r\n");
    RecordingSink sink;
    CTextFileEditor editor(sink);
    // An empty search text gives 0 with no message and no failure.
    EXPECT_EQ(editor.ReplaceInFile("t.txt", "", "x", 1), 0);
    // Even a missing file draws no kUnableToOpen here, so an empty search text is turned away
    // before any open.
    EXPECT_EQ(editor.ReplaceInFile("missing.txt", "", "x", 1), 0);
    // A NUL ends a text: a search text that starts with one is empty.
    EXPECT_EQ(editor.ReplaceInFile("t.txt", std::string("\0a", 2), "x", 1), 0);
    // None of the three calls reported anything or changed a byte.
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_FALSE(editor.Failed());
    EXPECT_EQ(readBytes("t.txt"), "abc\r\n");
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
}

TEST(ReplaceInFile, UnopenableFiles)
{
    TempFolder folder;
    // A folder, a FIFO and a link to nothing: paths that exist in the folder but are no regular
    // file to edit.
    ASSERT_EQ(::mkdir("dir", 0755), 0);
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    ASSERT_EQ(::symlink("nowhere", "dangling"), 0);
    // The empty path and a name under a folder cover failures of the path itself as well.
    for (const char* path : {"missing.txt", "", "dir", "fifo", "dangling", "dir/missing.txt"}) {
        SCOPED_TRACE(path);
        Watchdog watchdog(20); // a FIFO with no writer must not block the open or a read
        RecordingSink sink;
        CTextFileEditor editor(sink);
        EXPECT_EQ(editor.ReplaceInFile(path, "a", "b", 1), 0);
        // Exactly one message per attempt, and the editor marks itself failed.
        EXPECT_EQ(sink.messages, std::vector<std::string>{messages::kUnableToOpen});
        EXPECT_TRUE(editor.Failed());
    }
    // Nothing was created or removed, and the FIFO checked below was not replaced by a regular
    // file.
    EXPECT_EQ(entriesOf("."), (std::set<std::string>{"dir", "fifo", "dangling"}));
    EXPECT_TRUE(S_ISFIFO(lstatOf("fifo").st_mode));
}

TEST(ReplaceInFile, NoMatchKeepsBytesAndModificationTime)
{
    TempFolder folder;
    const std::string bytes = "abc\ndef\r\n\r";
    writeBytes("t.txt", bytes);
    // Access and modification times set far back, the latter with nonzero nanoseconds, so a
    // rewrite would show in either field.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "t.txt", old, 0), 0);
    const struct stat before = statOf("t.txt");
    // Checked both with case mattering and with case ignored.
    for (int matchCase : {0, 1}) {
        RecordingSink sink;
        CTextFileEditor editor(sink);
        EXPECT_EQ(editor.ReplaceInFile("t.txt", "xyz", "q", matchCase), 0);
        EXPECT_TRUE(sink.messages.empty());
        EXPECT_FALSE(editor.Failed());
    }
    const struct stat after = statOf("t.txt");
    EXPECT_EQ(readBytes("t.txt"), bytes);
    // The same inode shows the file was not replaced by another one through a rename.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
}

TEST(ReplaceInFile, UsersOwnWorkFileNameIsLeftAlone)
{
    TempFolder folder;
    // tempKiv.txt is the name the next test sees the work file take when free, so a file of the
    // user's by that name is in its way.
    writeBytes("tempKiv.txt", "the user's own\r\n");
    writeBytes("other.txt", "kept\r\n");
    ASSERT_EQ(::symlink("other.txt", "tempKiv1.txt"), 0); // a link in the way is no work file either
    writeBytes("t.txt", "ab\r\n");
    RecordingSink sink;
    CTextFileEditor editor(sink);
    EXPECT_EQ(editor.ReplaceInFile("t.txt", "a", "x", 1), 1);
    // WorkFileName tells which name the edit used; neither name already taken may be it.
    EXPECT_NE(editor.WorkFileName(), "tempKiv.txt");
    EXPECT_NE(editor.WorkFileName(), "tempKiv1.txt");
    EXPECT_EQ(readBytes("t.txt"), "xb\r\n");
    EXPECT_EQ(readBytes("tempKiv.txt"), "the user's own\r\n");
    EXPECT_EQ(readBytes("other.txt"), "kept\r\n");
    // lstat shows the link was left a link, neither followed nor overwritten.
    EXPECT_TRUE(S_ISLNK(lstatOf("tempKiv1.txt").st_mode));
    EXPECT_EQ(entriesOf("."), (std::set<std::string>{"tempKiv.txt", "tempKiv1.txt", "other.txt", "t.txt"}));
}

TEST(ReplaceInFile, WorkFileIsNamedTempKivWhenFree)
{
    TempFolder folder;
    writeBytes("t.txt", "ab\r\n");
    RecordingSink sink;
    CTextFileEditor editor(sink);
    EXPECT_EQ(editor.ReplaceInFile("t.txt", "a", "x", 1), 1);
    // With the name free the work file takes tempKiv.txt, and the folder check below shows it gone
    // afterwards.
    EXPECT_EQ(editor.WorkFileName(), "tempKiv.txt");
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
}

TEST(ReplaceInFile, NamedFileThatIsTheWorkFileNameIsEdited)
{
    TempFolder folder;
    writeBytes("tempKiv.txt", "one\r\ntwo\r\n");
    RecordingSink sink;
    CTextFileEditor editor(sink);
    // Here the named file itself has the work file's first name, so the work has to go under
    // another name and not over the file being read.
    EXPECT_EQ(editor.ReplaceInFile("tempKiv.txt", "o", "0", 1), 2);
    EXPECT_EQ(readBytes("tempKiv.txt"), "0ne\r\ntw0\r\n");
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"tempKiv.txt"});
    // Also through an absolute path.
    EXPECT_EQ(editor.ReplaceInFile(folder.file("tempKiv.txt"), "0", "o", 1), 2);
    EXPECT_EQ(readBytes("tempKiv.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"tempKiv.txt"});
}

TEST(ReplaceInFile, KeepsPermissionBitsAndOwner)
{
    TempFolder folder;
    // Ordinary modes, a read-only one, one with setgid and 01777 with the sticky bit, so the
    // set-id and sticky bits are checked as well as the permissions.
    const mode_t modes[] = {0640, 0444, 0755, 0600 | S_ISGID, 01777};
    for (mode_t mode : modes) {
        SCOPED_TRACE(mode);
        writeBytes("t.txt", "ab\r\n");
        ASSERT_EQ(::chmod("t.txt", mode), 0);
        // Only root can give the file another owner, so the owner checks run only then.
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown("t.txt", 1234, 5678), 0);
        }
        // chown clears the set-id bits: set the mode again.
        ASSERT_EQ(::chmod("t.txt", mode), 0);
        RecordingSink sink;
        CTextFileEditor editor(sink);
        EXPECT_EQ(editor.ReplaceInFile("t.txt", "a", "x", 1), 1);
        EXPECT_EQ(readBytes("t.txt"), "xb\r\n");
        const struct stat st = statOf("t.txt");
        // Masking with 07777 compares the set-id and sticky bits along with the nine permission
        // bits.
        EXPECT_EQ(st.st_mode & 07777, mode);
        if (root) {
            EXPECT_EQ(st.st_uid, 1234u);
            EXPECT_EQ(st.st_gid, 5678u);
        }
        // Removed so the next mode starts from a newly written file.
        ASSERT_EQ(::unlink("t.txt"), 0);
    }
}

TEST(ReplaceInFile, SymbolicLinkStaysALinkAndItsTargetIsEdited)
{
    TempFolder folder;
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    writeBytes("sub/target.txt", "ab\r\n");
    ASSERT_EQ(::chmod("sub/target.txt", 0604), 0);
    // Chain link2.txt to link.txt to sub/target.txt: editing through either name must reach the
    // target.
    ASSERT_EQ(::symlink("sub/target.txt", "link.txt"), 0);
    ASSERT_EQ(::symlink("link.txt", "link2.txt"), 0); // a link to a link
    RecordingSink sink;
    CTextFileEditor editor(sink);
    EXPECT_EQ(editor.ReplaceInFile("link2.txt", "a", "x", 1), 1);
    EXPECT_EQ(editor.ReplaceInFile("link.txt", "b", "y", 1), 1);
    // Both links remain links and are not replaced by edited copies.
    EXPECT_TRUE(S_ISLNK(lstatOf("link.txt").st_mode));
    EXPECT_TRUE(S_ISLNK(lstatOf("link2.txt").st_mode));
    EXPECT_EQ(readBytes("sub/target.txt"), "xy\r\n");
    // The target's own mode 0604 survives both edits.
    EXPECT_EQ(statOf("sub/target.txt").st_mode & 07777, 0604u);
    // Nothing is left in the target's folder either.
    EXPECT_EQ(entriesOf("sub"), std::set<std::string>{"target.txt"});
    EXPECT_EQ(entriesOf("."), (std::set<std::string>{"sub", "link.txt", "link2.txt"}));
}

// A UTF-16 file of an odd length, or with a surrogate out of its pair, is refused.
TEST(ReplaceInFile, MalformedUtf16FileIsRefusedAndUnchanged)
{
    TempFolder folder;
    // The first file has a little-endian mark and 9 bytes, an odd length; the second a big-endian
    // mark and a high surrogate 0xD800 that no low surrogate follows.
    const std::string files[] = {
        std::string("\xFF\xFE" "a\0b\0\r\0\n", 9),
        std::string("\xFE\xFF\0a\xD8\0\0b\0\r\0\n", 12),
    };
    for (const std::string& bytes : files) {
        for (int matchCase : {0, 1}) {
            writeBytes("u.txt", bytes);
            RecordingSink sink;
            CTextFileEditor editor(sink);
            EXPECT_EQ(editor.ReplaceInFile("u.txt", "a", "x", matchCase), 0);
            // One kUtf16Malformed message for each file in both case modes, with the file and
            // folder untouched.
            EXPECT_EQ(sink.messages, std::vector<std::string>{messages::kUtf16Malformed});
            EXPECT_TRUE(editor.Failed());
            EXPECT_EQ(readBytes("u.txt"), bytes);
            EXPECT_EQ(entriesOf("."), std::set<std::string>{"u.txt"});
        }
    }
}

TEST(ReplaceInFile, PairThatIsNoCharacterEndsTheReplaceAndLeavesTheFile)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string find;
    };
    // Each row holds a GBK lead byte with nothing after it that completes a character: after a
    // match, on a line without one, before a line end, or in the search text itself.
    const Case cases[] = {
        {"in a line after a match", "ab\r\nb\x81\x30\r\n", "a"},
        {"in a line without a match", "x\x81\x7F\r\nab\r\n", "a"},
        {"lead byte before a line end", "ab\x81\r\n", "a"},
        {"in the search text", "ab\r\n", "\x81\x30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeBytes("t.txt", c.bytes);
        RecordingSink sink;
        CTextFileEditor editor(sink);
        // With case ignored the result is 0, kImproperArgument goes to the error list rather than
        // the messages, and the file keeps every byte.
        EXPECT_EQ(editor.ReplaceInFile("t.txt", c.find, "z", 0), 0);
        EXPECT_EQ(readBytes("t.txt"), c.bytes);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
        EXPECT_TRUE(sink.messages.empty());
        EXPECT_EQ(sink.errors, std::vector<std::string>{messages::kImproperArgument});
        // With case mattering nothing is upper-cased and the file is edited.
        editor.ReplaceInFile("t.txt", c.find, "z", 1);
        EXPECT_FALSE(editor.Failed()) << messages::failureText(editor.LastOutcome().failure, editor.LastOutcome());
    }
}

TEST(ReplaceInFile, NeverEndingReplacementLeavesTheFile)
{
    struct Case {
        const char* name;
        std::string find;
        std::string replace;
        int matchCase;
    };
    // "aba" in "aaba" becomes "abaab", which holds "aba" again; in the case-ignored row "aab"
    // becomes "abbaa", where the 'a' kept before the match and the replacement's first 'b' spell
    // "ab" again.
    const Case cases[] = {
        {"grows at both ends", "aba", "baab", 1},
        {"a splice brings the search text back, case ignored", "AB", "bbaa", 0},
    };
    const std::string bytes = "first abc line\r\naaba aab\r\nlast\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeBytes("t.txt", bytes);
        RecordingSink sink;
        CTextFileEditor editor(sink);
        // Such a replacement gives 0, one kNeverEnds message and a failure, and the file keeps
        // every byte.
        EXPECT_EQ(editor.ReplaceInFile("t.txt", c.find, c.replace, c.matchCase), 0);
        EXPECT_EQ(sink.messages, std::vector<std::string>{messages::kNeverEnds});
        EXPECT_TRUE(editor.Failed());
        EXPECT_EQ(readBytes("t.txt"), bytes);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
    }
}

// Files larger than the reader's 1 MiB block, with the interesting bytes
// placed across the block boundary: `middle[at]` is the first byte of the second block.
TEST(ReplaceInFile, AcrossTheBlockBoundary)
{
    // middle is written right after the first block's filler so that middle[at] is the second
    // block's first byte; middleAfter is middle once every match has become "R".
    struct Case {
        const char* name;
        std::string middle;
        std::size_t at;
        std::string find;
        int matchCase;
        std::string middleAfter;
        std::int64_t count;
    };
    // In "trail byte like the search text straddles", 0x81 ends the first block and the first Q,
    // opening the second, is its trail byte, so only the second Q is replaced and the count is 1;
    // "CR LF pair straddles" splits the line end itself, CR last in the first block.
    const Case cases[] = {
        {"CR LF pair straddles", "aQ\r\nQb\r\n", 3, "Q", 1, "aR\r\nRb\r\n", 2},
        {"CR LF pair straddles, case ignored", "aQ\r\nQb\r\n", 3, "q", 0, "aR\r\nRb\r\n", 2},
        {"bare CR at the end of the block", "Q\rQ\r\n", 2, "Q", 1, "R\rR\r\n", 2},
        {"match straddles", "xQQy\r\n", 2, "QQ", 1, "xRy\r\n", 1},
        {"match straddles, case ignored", "xQqy\r\n", 2, "qQ", 0, "xRy\r\n", 1},
        {"two-byte character straddles", "\xD6\xD0Q\r\n", 1, "Q", 1, "\xD6\xD0R\r\n", 1},
        {"trail byte like the search text straddles", "x\x81QQ\r\n", 2, "Q", 1, "x\x81QR\r\n", 1},
        {"trail byte like the search text straddles, case ignored", "x\x81QQ\r\n", 2, "q", 0, "x\x81QR\r\n", 1},
        {"line without a match straddles", "abcdef\r\nQ\r\n", 3, "Q", 1, "abcdef\r\nR\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // Filler of kMiB - at bytes, so middle[at] falls at file offset kMiB.
        const std::string head = fillerLines(kMiB - c.at);
        // The tail ends in "end" with no line end, so the last line has none.
        const std::string tail = fillerLines(5000) + "end";
        writeBytes("big.txt", head + c.middle + tail);
        RecordingSink sink;
        CTextFileEditor editor(sink);
        EXPECT_EQ(editor.ReplaceInFile("big.txt", c.find, "R", c.matchCase), c.count);
        const std::string after = readBytes("big.txt");
        // EXPECT_TRUE over == avoids printing two megabyte strings; the message shows only the 24
        // bytes around the boundary.
        EXPECT_TRUE(after == head + c.middleAfter + tail)
            << testing::PrintToString(after.substr(kMiB - 8, 24));
        EXPECT_TRUE(sink.messages.empty());
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"big.txt"});
    }
}

// A line longer than the 1 MiB block, with matches at both ends and one across
// the boundary.
TEST(ReplaceInFile, LineLongerThanABlock)
{
    TempFolder folder;
    const std::string first = "first\r\n";
    // The line starts at file offset 7, so across = 1,048,568 puts its first Q at file offset kMiB
    // - 1 and the second at kMiB, one on each side.
    const std::size_t across = kMiB - first.size() - 1; // its second byte starts the second block
    // Three blocks long, so the line can never fit in one block.
    std::string line(3 * kMiB, 'x');
    line.replace(0, 2, "QQ");
    line.replace(across, 2, "QQ");
    line.replace(line.size() - 2, 2, "QQ");
    std::string after = line;
    // Replaced from the end backwards, since each pair shrinks to one byte and would shift every
    // later offset.
    after.replace(after.size() - 2, 2, "R");
    after.replace(across, 2, "R");
    after.replace(0, 2, "R");
    for (int matchCase : {0, 1}) {
        SCOPED_TRACE(matchCase);
        writeBytes("big.txt", first + line + "\r\nlast QQ");
        RecordingSink sink;
        CTextFileEditor editor(sink);
        // "qQ" with case ignored finds the same four: both ends of the long line, the pair across
        // the boundary, and the one on the last line.
        EXPECT_EQ(editor.ReplaceInFile("big.txt", matchCase ? "QQ" : "qQ", "R", matchCase), 4);
        EXPECT_TRUE(readBytes("big.txt") == first + after + "\r\nlast R");
        EXPECT_TRUE(sink.messages.empty());
    }
}

// When the work file lies on another file system than the named file, the new
// content is copied beside the named file and renamed there.
TEST(ReplaceInFile, WorkFileOnAnotherFileSystem)
{
    struct stat shm {};
    // Needs /dev/shm as a folder to hold the work folder.
    if (::stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode))
        GTEST_SKIP() << "no /dev/shm";
    TempFolder target(false);
    TempFolder work(true, "/dev/shm");
    // Only a different device makes the work file cross file systems, so the test has nothing to
    // show otherwise.
    if (statOf(target.path()).st_dev == statOf(work.path()).st_dev)
        GTEST_SKIP() << "/dev/shm is on the same file system as the temporary folder";
    const std::string path = target.file("t.txt");
    writeBytes(path, "ab\r\nab");
    ASSERT_EQ(::chmod(path.c_str(), 0620), 0);
    RecordingSink sink;
    CTextFileEditor editor(sink);
    EXPECT_EQ(editor.ReplaceInFile(path, "b", "c", 1), 2);
    EXPECT_EQ(readBytes(path), "ac\r\nac");
    // The mode 0620 survives the copy beside the named file.
    EXPECT_EQ(statOf(path).st_mode & 07777, 0620u);
    EXPECT_TRUE(sink.messages.empty());
    // Only t.txt remains beside the target: the copy made there was renamed over it.
    EXPECT_EQ(entriesOf(target.path()), std::set<std::string>{"t.txt"});
    // The current folder is left empty, with no work file remaining there.
    EXPECT_TRUE(entriesOf(".").empty());
}

} // namespace

// A file that may not be written (read-only for us, immutable, on a read-only
// mount) is not replaced behind its back through its folder.
class NoWritingFileSystem : public textops::FileSystem {
public:
    // Fails with EACCES any open that writes to an existing file, as a read-only file would; reads
    // and creations pass through to the base FileSystem, so a work file could still be made and
    // renamed over the named one, which the test expects not to happen.
    int openat(int dirfd, const char* name, int flags, mode_t mode) override
    {
        // O_ACCMODE isolates the access mode; an open with O_CREAT makes a file and is let
        // through.
        if ((flags & O_ACCMODE) != O_RDONLY && !(flags & O_CREAT)) {
            errno = EACCES;
            return -1;
        }
        return textops::FileSystem::openat(dirfd, name, flags, mode);
    }
};

TEST(ReplaceInFile, FileThatMayNotBeWrittenIsLeftAlone)
{
    TempFolder folder;
    writeBytes("t.txt", "ab\r\n");
    RecordingSink sink;
    CTextFileEditor editor(sink);
    NoWritingFileSystem fs;
    {
        // Scoped to this block so only the ReplaceInFile call runs with fs in place, and the
        // checks below use the real one.
        textops::ScopedFileSystem scoped(fs);
        EXPECT_EQ(editor.ReplaceInFile("t.txt", "a", "x", 1), 0);
    }
    EXPECT_TRUE(editor.Failed());
    // The refusal is reported once with kNotWritable, the count is 0 and the folder holds nothing
    // new.
    EXPECT_EQ(sink.messages, std::vector<std::string>{messages::kNotWritable});
    EXPECT_EQ(readBytes("t.txt"), "ab\r\n");
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
}

TEST(ReplaceInFile, KeepsExtendedAttributes)
{
    TempFolder folder;
    writeBytes("t.txt", "ab\r\n");
    // Some file systems refuse user attributes; the test is skipped there.
    if (::setxattr("t.txt", "user.note", "kept", 4, 0) != 0)
        GTEST_SKIP() << "this file system keeps no user attributes";
    RecordingSink sink;
    CTextFileEditor editor(sink);
    EXPECT_EQ(editor.ReplaceInFile("t.txt", "a", "x", 1), 1);
    // Zeroed and larger than the 4 bytes, so the value read stays NUL-terminated for EXPECT_STREQ.
    char value[16] = {};
    // getxattr returns the value's size, 4 for "kept", read after the edit has rewritten the file.
    EXPECT_EQ(::getxattr("t.txt", "user.note", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
}
