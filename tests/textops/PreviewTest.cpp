// A dry run (FileOptions::preview): the same outcome and count as the real
// run, the changed lines with their numbers, and nothing written, created or
// touched.
#include <sys/stat.h>

#include <cstdint>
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

using textops::EncodingChoice;
using textops::FileOptions;
using textops::Outcome;

namespace {

struct Change {
    std::uint64_t number;
    std::string before;
    std::string after;
    bool operator==(const Change& o) const { return number == o.number && before == o.before && after == o.after; }
};

struct Recorder : textops::ChangeObserver {
    std::vector<Change> lines;
    std::vector<std::string> appends;
    void lineChanged(const textops::Encoding&, std::uint64_t number, std::string_view before, std::string_view after) override
    {
        lines.push_back({number, std::string(before), std::string(after)});
    }
    void appended(const textops::Encoding&, std::string_view bytes) override { appends.emplace_back(bytes); }
};

void PrintTo(const Change& c, std::ostream* os)
{
    *os << c.number << ": '" << c.before << "' -> '" << c.after << "'";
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

struct Case {
    const char* name;
    std::string bytes;
    std::string find;
    std::string replace;
    bool matchCase;
    std::int64_t count;
    std::vector<Change> changes;
};

TEST(Preview, ReplaceTellsTheChangedLinesAndWritesNothing)
{
    const Case cases[] = {
        {"GBK lines, every kind of line end, as on the disk", "one\r\ntwo\nthree\rfour", "o", "0", true, 3,
         {{1, "one\r\n", "0ne\r\n"}, {2, "two\n", "tw0\n"}, {4, "four", "f0ur"}}},
        {"nothing found", "abc\r\n", "x", "y", true, 0, {}},
        {"case ignored, GBK characters", "x\r\n\xD6\xD0 Ab\r\n", "aB", "\xCE\xC4", false, 1, {{2, "\xD6\xD0 Ab\r\n", "\xD6\xD0 \xCE\xC4\r\n"}}},
        {"a replacement with a line end", "a\r\nb\r\n", "b", "c\nd", true, 1, {{2, "b\r\n", "c\nd\r\n"}}},
        {"a NUL byte stays between the texts", std::string("ab\0ab\r\n", 7), "b", "c", true, 2,
         {{1, std::string("ab\0ab\r\n", 7), std::string("ac\0ac\r\n", 7)}}},
        {"UTF-8 keeps its line ends, the mark is no part of line 1", "\xEF\xBB\xBFx\xE4\xB8\xAD\r\ny\n\xE4\xB8\xAD", "\xE4\xB8\xAD", "z", true, 2,
         {{1, "x\xE4\xB8\xAD\r\n", "xz\r\n"}, {3, "\xE4\xB8\xAD", "z"}}},
        {"line numbers across many plain lines", std::string(5000, '\n') + "hit\n", "hit", "HIT", true, 1, {{5001, "hit\n", "HIT\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeBytes("f.txt", c.bytes);
        const Snapshot before = snapshot("f.txt");
        Recorder recorder;
        const Outcome o = textops::replaceInFile("f.txt", c.find, c.replace, c.matchCase, previewing(recorder));
        EXPECT_FALSE(o.failed()) << textops::messages::failureText(o.failure, o);
        EXPECT_EQ(o.count, c.count);
        EXPECT_EQ(recorder.lines, c.changes);
        EXPECT_TRUE(o.workFile.empty());
        expectUntouched(before, "f.txt");
    }
}

TEST(Preview, FailuresAreTheRealRunsAndWriteNothing)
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
        {"never ends", "aaba\r\n", "aba", "baab", true, EncodingChoice::Auto, textops::Failure::NeverEnds},
        {"UTF-16", "\xFF\xFEz\0", "z", "y", true, EncodingChoice::Auto, textops::Failure::Utf16File},
        {"not valid in the encoding chosen", "a\xFF\r\n", "a", "b", true, EncodingChoice::Utf8, textops::Failure::NotValidInEncoding},
        {"a bad pair while ignoring case", "\x81\x30 a\r\n", "a", "b", false, EncodingChoice::Auto, textops::Failure::InvalidCharacter},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeBytes("f.txt", c.bytes);
        const Snapshot before = snapshot("f.txt");
        Recorder recorder;
        const Outcome o = textops::replaceInFile("f.txt", c.find, c.replace, c.matchCase, previewing(recorder, c.encoding));
        EXPECT_EQ(o.failure, c.failure);
        expectUntouched(before, "f.txt");
        FileOptions real;
        real.encoding = c.encoding;
        real.textForm = textops::TextForm::AsBytes;
        EXPECT_EQ(textops::replaceInFile("f.txt", c.find, c.replace, c.matchCase, real).failure, c.failure);
    }
}

TEST(Preview, AppendTellsTheBytesAndCreatesNothing)
{
    struct AppendCase {
        const char* name;
        const char* file; // missing when null bytes
        std::optional<std::string> bytes;
        bool onlyIfAbsent;
        Outcome::Status status;
        std::vector<std::string> appends;
    };
    const AppendCase cases[] = {
        {"GBK file", "f.txt", std::string("x\r\n"), false, Outcome::Status::Done, {"\r\nabc\r\n"}},
        {"GBK file with its own line end", "f.txt", std::string("x\ny\n"), false, Outcome::Status::Done, {"\nabc\n"}},
        {"UTF-8 file without a final line end", "f.txt", std::string("\xE4\xB8\xAD\nx"), false, Outcome::Status::Done, {"\nabc\n"}},
        {"present", "f.txt", std::string("abc\r\n"), true, Outcome::Status::NotDone, {}},
        {"a missing file would be created", "f.txt", std::nullopt, true, Outcome::Status::Done, {"\r\nabc\r\n"}},
        {"a missing folder", "nodir/f.txt", std::nullopt, false, Outcome::Status::Failed, {}},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.bytes)
            writeBytes(c.file, *c.bytes);
        const std::set<std::string> entries = entriesOf(".");
        const std::string bytes = c.bytes ? readBytes(c.file) : "";
        Recorder recorder;
        const Outcome o = textops::appendLine(c.file, "abc", c.onlyIfAbsent, true, previewing(recorder));
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(recorder.appends, c.appends);
        EXPECT_EQ(entriesOf("."), entries);
        if (c.bytes) {
            EXPECT_EQ(readBytes(c.file), bytes);
        }
    }
}

// The file's bytes cut into lines, each with its line end as it is on the
// disk (LF, CR LF or a CR); the mark is no part of the first.
std::vector<std::string> linesOf(std::string bytes, std::size_t bom)
{
    bytes.erase(0, bom);
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        line += bytes[i];
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l;
    return s;
}

// Many generated files: the dry run's count equals the real run's, and its
// changed lines, put in place of the old ones, give the real run's new
// content. This holds the dry run's own pass to the writing pass.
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
        {"UTF-8", {"a", "A", "s", "\xC5\xBF", "\n", "\r\n", "\r", "\xE4\xB8\xAD", " "}, EncodingChoice::Utf8, ""},
        {"UTF-8 with its mark", {"a", "b", "\n", "\xC3\xA9", "\xC3\x89"}, EncodingChoice::Auto, "\xEF\xBB\xBF"},
    };
    std::mt19937 rng(20261214);
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    int changedFiles = 0;
    for (const Config& config : configs) {
        SCOPED_TRACE(config.name);
        TempFolder folder;
        for (int round = 0; round < 80; ++round) {
            auto piecesOf = [&](std::size_t most) {
                std::string s;
                for (std::size_t n = below(most + 1); n > 0; --n)
                    s += config.pieces[below(config.pieces.size())];
                return s;
            };
            const std::string bytes = config.bom + piecesOf(60);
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
            FileOptions real;
            real.encoding = config.encoding;
            real.textForm = textops::TextForm::AsBytes;
            const Outcome done = textops::replaceInFile("f.txt", find, replace, matchCase, real);
            ASSERT_EQ(preview.status, done.status);
            ASSERT_EQ(preview.failure, done.failure);
            ASSERT_EQ(preview.count, done.count);
            if (!done.done())
                continue;
            ++changedFiles;
            std::vector<std::string> lines = linesOf(bytes, config.bom.size());
            for (const Change& c : recorder.lines) {
                ASSERT_LE(c.number, lines.size());
                ASSERT_EQ(lines[c.number - 1], c.before);
                lines[c.number - 1] = c.after;
            }
            EXPECT_EQ(joined(lines), joined(linesOf(readBytes("f.txt"), config.bom.size())));
        }
    }
    EXPECT_GT(changedFiles, 60); // the comparison was made often enough to mean something
}

} // namespace
