// A dry run (FileOptions::preview): the same outcome and count as the real
// run, its changes as the hunks of a unified diff that give exactly the real
// run's bytes, nothing told for a file that fails, and nothing written,
// created or touched.
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textops/FileBytes.h"
#include "tests/textops/TempFolder.h"
#include "textops/FileAppend.h"
#include "textops/FileReplace.h"
#include "textops/Messages.h"
#include "textops/Report.h"
#include "textops/base/SpillBuffer.h"
#include "textops/encoding/Utf16.h"
#include "textops/durable/TargetFile.h"

using textops::EncodingChoice;
using textops::FileOptions;
using textops::Outcome;

namespace {

struct Recorder : textops::DiffObserver {
    int calls = 0;
    std::string hunks;
    void fileDiff(textops::FileDiff diff) override
    {
        ++calls;
        EXPECT_NE(diff.encoding, nullptr);
        diff.hunks.read([&](std::string_view piece) { hunks += piece; });
    }
};

std::string textOf(const textops::SpillBuffer& buffer)
{
    std::string s;
    buffer.read([&](std::string_view piece) { s += piece; });
    return s;
}

// Applies hunks as patch does, checking every context and old line: the
// reference that the diff is held to.
std::string applyHunks(const std::string& old, const std::string& hunks)
{
    auto linesOf = [](const std::string& bytes) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < bytes.size()) {
            const std::size_t lf = bytes.find('\n', start);
            const std::size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
            lines.push_back(bytes.substr(start, end - start));
            start = end;
        }
        return lines;
    };
    const std::vector<std::string> from = linesOf(old);
    const std::vector<std::string> body = linesOf(hunks);
    std::string out;
    std::size_t next = 0; // the next old line, from 0
    std::string* last = nullptr; // the line a "\ No newline" marker speaks of
    std::string held;
    for (const std::string& line : body) {
        if (line.rfind("@@ -", 0) == 0) {
            unsigned long start = 0, count = 1;
            if (std::sscanf(line.c_str(), "@@ -%lu,%lu", &start, &count) < 1)
                ADD_FAILURE() << "bad hunk line " << line;
            const std::size_t first = count == 0 ? start : start - 1;
            EXPECT_GE(first, next) << line;
            for (; next < first && next < from.size(); ++next)
                out += from[next];
            continue;
        }
        const char mark = line[0];
        std::string text = line.substr(1);
        if (mark == '\\') {
            EXPECT_NE(last, nullptr);
            if (last != nullptr && !last->empty() && last->back() == '\n')
                last->pop_back();
            continue;
        }
        if (mark == ' ' || mark == '-') {
            EXPECT_LT(next, from.size()) << line;
            const std::string& was = next < from.size() ? from[next] : held;
            // The old line may lack its line end: the marker after it says so.
            EXPECT_TRUE(was == text || was + "\n" == text) << "'" << was << "' vs '" << text << "'";
            ++next;
        }
        if (mark == ' ' || mark == '+') {
            out += text;
            last = &out; // a marker takes the LF off what was just added
        } else {
            held = text;
            last = &held;
        }
    }
    for (; next < from.size(); ++next)
        out += from[next];
    return out;
}

// What a dry run leaves: the file's bytes and times, and the folder's entries.
struct Snapshot {
    std::string bytes;
    struct timespec mtime {};
    struct timespec ctime {};
    std::set<std::string> entries;
};

Snapshot snapshot(const std::string& file)
{
    const struct stat st = statOf(file);
    return {readBytes(file), st.st_mtim, st.st_ctim, entriesOf(".")};
}

void expectUntouched(const Snapshot& before, const std::string& file)
{
    const Snapshot after = snapshot(file);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
    EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
    EXPECT_EQ(after.ctime.tv_nsec, before.ctime.tv_nsec);
    EXPECT_EQ(after.entries, before.entries);
}

FileOptions previewing(Recorder& recorder, EncodingChoice encoding = EncodingChoice::Auto)
{
    FileOptions options;
    options.encoding = encoding;
    options.textForm = textops::TextForm::AsBytes;
    options.preview = &recorder;
    return options;
}

FileOptions realRun(EncodingChoice encoding)
{
    FileOptions options;
    options.encoding = encoding;
    options.textForm = textops::TextForm::AsBytes;
    return options;
}

std::string numbered(int from, int to)
{
    std::string s;
    for (int k = from; k <= to; ++k)
        s += "l" + std::to_string(k) + "\n";
    return s;
}

// The hunks as diff -u would write them, lines as diff and patch cut them (at
// LF only), every byte as it is, and applied they give the real run's bytes.
TEST(Preview, ReplaceTellsHunksAndWritesNothing)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string find;
        std::string replace;
        std::int64_t count;
        std::string hunks;
    };
    const Case cases[] = {
        {"nothing found: nothing told", "abc\r\n", "x", "y", 0, ""},
        {"line ends as they are, a lone CR within a line", "one\r\ntwo\nthr\ree\rfour", "o", "0", 3,
         "@@ -1,3 +1,3 @@\n-one\r\n-two\n-thr\ree\rfour\n\\ No newline at end of file\n"
         "+0ne\r\n+tw0\n+thr\ree\rf0ur\n\\ No newline at end of file\n"},
        {"three lines of context, two changes far apart in two hunks", numbered(1, 4) + "hit\n" + numbered(6, 14) + "hit\n" + numbered(16, 16),
         "hit", "HIT", 2,
         "@@ -2,7 +2,7 @@\n l2\n l3\n l4\n-hit\n+HIT\n l6\n l7\n l8\n@@ -12,5 +12,5 @@\n l12\n l13\n l14\n-hit\n+HIT\n l16\n"},
        {"two changes six lines apart share a hunk", "hit\n" + numbered(2, 7) + "hit\n", "hit", "HIT", 2,
         "@@ -1,8 +1,8 @@\n-hit\n+HIT\n l2\n l3\n l4\n l5\n l6\n l7\n-hit\n+HIT\n"},
        {"a replacement with a line end", "a\r\nb\r\n", "b", "c\nd", 1, "@@ -1,2 +1,3 @@\n a\r\n-b\r\n+c\n+d\r\n"},
        {"a NUL byte stays between the texts", std::string("ab\0ab\n", 6), "b", "c", 2,
         "@@ -1 +1 @@\n-" + std::string("ab\0ab\n", 6) + "+" + std::string("ac\0ac\n", 6)},
        {"the byte-order mark stays", "\xEF\xBB\xBFx\xE4\xB8\xAD\r\ny\n", "\xE4\xB8\xAD", "z", 1,
         "@@ -1,2 +1,2 @@\n-\xEF\xBB\xBFx\xE4\xB8\xAD\r\n+\xEF\xBB\xBFxz\r\n y\n"},
        {"the last line without a line end as context", "hit\nend", "hit", "HIT", 1,
         "@@ -1,2 +1,2 @@\n-hit\n+HIT\n end\n\\ No newline at end of file\n"},
        {"line numbers across many plain lines", std::string(5000, '\n') + "hit\n", "hit", "HIT", 1,
         "@@ -4998,4 +4998,4 @@\n \n \n \n-hit\n+HIT\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeBytes("f.txt", c.bytes);
        const Snapshot before = snapshot("f.txt");
        Recorder recorder;
        const Outcome o = textops::replaceInFile("f.txt", c.find, c.replace, true, previewing(recorder, EncodingChoice::Utf8));
        EXPECT_FALSE(o.failed()) << textops::messages::failureText(o.failure, o);
        EXPECT_EQ(o.count, c.count);
        EXPECT_EQ(recorder.hunks, c.hunks);
        EXPECT_EQ(recorder.calls, c.hunks.empty() ? 0 : 1);
        EXPECT_TRUE(o.workFile.empty());
        expectUntouched(before, "f.txt");
        textops::replaceInFile("f.txt", c.find, c.replace, true, realRun(EncodingChoice::Utf8));
        EXPECT_EQ(applyHunks(c.bytes, recorder.hunks), readBytes("f.txt"));
    }
}

// A dry run fails as the real run does, and a file that fails tells no diff,
// not even of the changes found before the failure.
TEST(Preview, FailuresAreTheRealRunsAndTellNothing)
{
    struct FailCase {
        const char* name;
        std::string bytes;
        std::string find;
        std::string replace;
        bool matchCase;
        EncodingChoice encoding;
        textops::Failure failure;
    };
    const FailCase cases[] = {
        {"never ends, after a line that changed", "aba\r\naaba\r\n", "aba", "baab", true, EncodingChoice::Auto, textops::Failure::NeverEnds},
        {"UTF-16 of an odd length", std::string("\xFF\xFEz\0\n", 5), "z", "y", true, EncodingChoice::Auto, textops::Failure::Utf16Malformed},
        {"not valid in the encoding chosen", "a\r\na\xFF\r\n", "a", "b", true, EncodingChoice::Utf8, textops::Failure::NotValidInEncoding},
        {"a bad pair while ignoring case", "a\r\n\x81\x30 a\r\n", "a", "b", false, EncodingChoice::Auto, textops::Failure::InvalidCharacter},
        {"UTF-8 for 2 MiB, then GBK bytes", "\xE4\xB8\xAD\n" + std::string(1 << 21, 'a') + "\n\xD6\xD0\n", "a", "b", true,
         EncodingChoice::Auto, textops::Failure::EncodingContradiction},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeBytes("f.txt", c.bytes);
        const Snapshot before = snapshot("f.txt");
        Recorder recorder;
        const Outcome o = textops::replaceInFile("f.txt", c.find, c.replace, c.matchCase, previewing(recorder, c.encoding));
        EXPECT_EQ(o.failure, c.failure);
        EXPECT_EQ(recorder.calls, 0);
        expectUntouched(before, "f.txt");
        EXPECT_EQ(textops::replaceInFile("f.txt", c.find, c.replace, c.matchCase, realRun(c.encoding)).failure, c.failure);
    }
}

TEST(Preview, AppendTellsItsHunkAndCreatesNothing)
{
    struct AppendCase {
        const char* name;
        const char* file;
        std::optional<std::string> bytes; // missing when none
        bool onlyIfAbsent;
        Outcome::Status status;
    };
    const AppendCase cases[] = {
        {"GBK file", "f.txt", std::string(numbered(1, 5)), false, Outcome::Status::Done},
        {"UTF-8 file without a final line end", "f.txt", std::string("\xE4\xB8\xAD\nx"), false, Outcome::Status::Done},
        {"a last line that ends in a lone CR", "f.txt", std::string("a\nb\r"), false, Outcome::Status::Done},
        {"present", "f.txt", std::string("abc\r\n"), true, Outcome::Status::NotDone},
        {"a missing file would be created", "f.txt", std::nullopt, true, Outcome::Status::Done},
        {"a missing folder", "nodir/f.txt", std::nullopt, false, Outcome::Status::Failed},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.bytes)
            writeBytes(c.file, *c.bytes);
        const std::set<std::string> entries = entriesOf(".");
        Recorder recorder;
        const Outcome o = textops::appendLine(c.file, "abc", c.onlyIfAbsent, true, previewing(recorder));
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(recorder.calls, o.done() ? 1 : 0);
        EXPECT_EQ(entriesOf("."), entries);
        if (c.bytes) {
            EXPECT_EQ(readBytes(c.file), *c.bytes);
        }
        if (!o.done())
            continue;
        EXPECT_EQ(textops::appendLine(c.file, "abc", c.onlyIfAbsent, true, realRun(EncodingChoice::Auto)).status, c.status);
        EXPECT_EQ(applyHunks(c.bytes.value_or(""), recorder.hunks), readBytes(c.file)) << recorder.hunks;
        // Three lines of context at most before the new line, numbered from the file's lines.
        if (c.bytes == numbered(1, 5)) {
            EXPECT_EQ(recorder.hunks.substr(0, recorder.hunks.find('\n')), "@@ -3,3 +3,5 @@");
        }
    }
}

// A dry run takes a shared lock: another reader's shared lock does not keep
// it waiting, an exclusive one (a real run) does.
TEST(Preview, SharesItsLock)
{
    TempFolder folder;
    writeBytes("f.txt", "hello\n");
    const auto limit = textops::TargetFile::setLockWaitLimit(std::chrono::milliseconds(200));
    for (const int held : {LOCK_SH, LOCK_EX}) {
        SCOPED_TRACE(held == LOCK_SH ? "shared lock held" : "exclusive lock held");
        const int fd = ::open("f.txt", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, held), 0);
        Recorder recorder;
        const Outcome o = textops::replaceInFile("f.txt", "hello", "bye", true, previewing(recorder));
        EXPECT_EQ(o.failure, held == LOCK_SH ? textops::Failure::None : textops::Failure::Locked);
        ::close(fd);
    }
    textops::TargetFile::setLockWaitLimit(limit);
}

// Beyond its bound the buffer goes to a temporary file without a name; the
// bytes come back in order, also after a move; clear() empties it.
// A dry run whose temporary copy cannot be made says where it was to go
// ($TMPDIR), and tarn-cli tells that failure alone.
TEST(Preview, TemporaryFolderThatRefusesIsNamed)
{
    TempFolder folder;
    writeBytes("u16.txt", std::string("\xFF\xFEz\0\n\0", 6));
    const char* previous = std::getenv("TMPDIR");
    const std::string kept = previous != nullptr ? previous : "";
    ::setenv("TMPDIR", "/nonexistent-tarn-folder", 1);
    Recorder recorder;
    const Outcome o = textops::replaceInFile("u16.txt", "z", "y", true, previewing(recorder, EncodingChoice::Auto));
    if (previous != nullptr)
        ::setenv("TMPDIR", kept.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(o.failure, textops::Failure::TempFolder);
    EXPECT_NE(textops::messages::failureText(o.failure, o).find("$TMPDIR"), std::string::npos);
    const textops::Report r = textops::report(textops::Operation::Replace, o, textops::FrontEnd::OneFile);
    EXPECT_FALSE(r.closingShown);
}

TEST(Preview, SpillBufferKeepsItsBytesBeyondMemory)
{
    textops::SpillBuffer buffer(16);
    std::string expected;
    for (int k = 0; k < 1000; ++k) {
        const std::string piece = std::to_string(k) + (k % 7 == 0 ? std::string(40, 'x') : "") + "\n";
        buffer.append(piece);
        expected += piece;
    }
    EXPECT_TRUE(buffer.spilled());
    EXPECT_EQ(buffer.size(), expected.size());
    textops::SpillBuffer moved = std::move(buffer);
    EXPECT_EQ(textOf(moved), expected);
    textops::SpillBuffer copy(4);
    copy.append(moved);
    EXPECT_EQ(textOf(copy), expected);
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_FALSE(moved.spilled());
    EXPECT_EQ(textOf(moved), "");
}

// A rewrite writes nothing before the first change, then copies the lines
// before it from the file, in pieces: a CR LF cut by a piece's end stays one
// line end, and those lines come out as the pass would have written them.
TEST(Preview, LinesBeforeTheFirstChangeAreWrittenAsThePassWould)
{
    std::string lead;
    while (lead.size() < (1 << 16) - 1)
        lead += lead.size() % 3 == 0 ? "ab\n" : "cd\r\n";
    lead.resize((1 << 16) - 1);
    lead += "\r\n"; // the CR last in the first piece, its LF first in the next
    for (const EncodingChoice encoding : {EncodingChoice::Gbk, EncodingChoice::Utf8}) {
        SCOPED_TRACE(encoding == EncodingChoice::Gbk ? "GBK" : "UTF-8");
        TempFolder folder;
        const std::string bytes = lead + "x\rlone\nhello\nend\n";
        writeBytes("f.txt", bytes);
        Recorder recorder;
        ASSERT_EQ(textops::replaceInFile("f.txt", "hello", "bye", true, previewing(recorder, encoding)).count, 1);
        ASSERT_EQ(textops::replaceInFile("f.txt", "hello", "bye", true, realRun(encoding)).count, 1);
        EXPECT_EQ(applyHunks(bytes, recorder.hunks), readBytes("f.txt"));
    }
}

// Many generated files in every encoding: the dry run's count equals the real
// run's, and its hunks, applied to the old bytes, give exactly the real run's
// new bytes, whatever the line ends and the line-end policy. This holds the
// dry run's own pass to the writing pass.
TEST(Preview, AgreesWithTheRealRun)
{
    struct Config {
        const char* name;
        std::vector<std::string> pieces;
        EncodingChoice encoding;
        std::string bom;
    };
    const Config configs[] = {
        {"GBK", {"a", "A", "b", "\n", "\r", "\r\n", " ", "\xB0\xA1", "\xA3\xC1", "\xA3\xE1", std::string(1, '\0')}, EncodingChoice::Gbk, ""},
        {"UTF-8", {"a", "A", "s", "\xC5\xBF", "\n", "\r\n", "\r", "\xE4\xB8\xAD", " ", "x\n", "y\n"}, EncodingChoice::Utf8, ""},
        {"UTF-8 with its mark", {"a", "b", "\n", "\xC3\xA9", "\xC3\x89"}, EncodingChoice::Auto, "\xEF\xBB\xBF"},
        // Written as UTF-16: the dry run shows the text in UTF-8, whether the
        // pass read the file's own bytes (a fixed text found there) or its text.
        {"UTF-16 LE", {"a", "A", "s", "\xC5\xBF", "\n", "\r\n", "\r", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", " "}, EncodingChoice::Auto, "\xFF\xFE"},
        {"UTF-16 BE", {"a", "B", "b", "\n", "\r\n", "\xE2\x84\xAA", "k", "K"}, EncodingChoice::Utf16Be, ""},
    };
    std::mt19937 rng(20261214);
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    int changedFiles = 0;
    for (const Config& config : configs) {
        SCOPED_TRACE(config.name);
        TempFolder folder;
        for (int round = 0; round < 120; ++round) {
            auto piecesOf = [&](std::size_t most) {
                std::string s;
                for (std::size_t n = below(most + 1); n > 0; --n)
                    s += config.pieces[below(config.pieces.size())];
                return s;
            };
            const bool utf16 = std::string(config.name).rfind("UTF-16", 0) == 0;
            const textops::Utf16Order order =
                std::string(config.name) == "UTF-16 BE" ? textops::Utf16Order::Be : textops::Utf16Order::Le;
            const std::string text = piecesOf(80);
            const std::string bytes = config.bom + (utf16 ? textops::utf8ToUtf16(text, order) : text);
            std::string find = piecesOf(2);
            if (find.empty())
                find = "a";
            const std::string replace = piecesOf(2);
            const bool matchCase = below(2) == 0;
            writeBytes("f.txt", bytes);
            SCOPED_TRACE("round " + std::to_string(round));

            Recorder recorder;
            const Outcome preview = textops::replaceInFile("f.txt", find, replace, matchCase, previewing(recorder, config.encoding));
            ASSERT_EQ(readBytes("f.txt"), bytes);
            const Outcome done = textops::replaceInFile("f.txt", find, replace, matchCase, realRun(config.encoding));
            ASSERT_EQ(preview.status, done.status);
            ASSERT_EQ(preview.failure, done.failure);
            ASSERT_EQ(preview.count, done.count);
            if (!done.done()) {
                EXPECT_EQ(recorder.calls, 0); // a file left as it is shows nothing
                continue;
            }
            ++changedFiles;
            if (utf16) // the diff is of the text in UTF-8, the mark included
                ASSERT_EQ(applyHunks(textops::utf16ToUtf8(bytes, order), recorder.hunks),
                          textops::utf16ToUtf8(readBytes("f.txt"), order))
                    << recorder.hunks;
            else
                ASSERT_EQ(applyHunks(bytes, recorder.hunks), readBytes("f.txt")) << recorder.hunks;
        }
    }
    EXPECT_GT(changedFiles, 150); // the comparison was made often enough to mean something
}

} // namespace
