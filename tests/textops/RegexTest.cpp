// Replacing by regular expression in real files: captures and names, the
// replacement's syntax, empty matches, lines and whole files, case in every
// script, GBK and GB18030 matched through UTF-8 with every byte outside a
// match kept, bounds, and refusals before anything is touched.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textops/FileBytes.h"
#include "tests/textops/TempFolder.h"
#include "textops/Messages.h"
#include "textops/RegexReplace.h"
#include "textops/encoding/Utf8.h"
#include "textops/search/RegexError.h"

using textops::EncodingChoice;
using textops::Failure;
using textops::FileOptions;
using textops::Outcome;
using textops::RegexSearch;

namespace {

struct RegexCase {
    // Given to SCOPED_TRACE, so a failing row is reported under this label; the refusal rows leave
    // it empty and are traced by their own name instead.
    const char* name;
    // Written to the file unchanged before the search, in the file's own encoding, so the GBK and
    // GB18030 rows hold those bytes here while the pattern and replacement stay UTF-8.
    std::string bytes;
    std::string pattern; // UTF-8
    std::string replacement;
    std::string expected; // the file afterwards
    // Number of replacements the Outcome must report; each empty match counts as one, so "x*" over
    // two letters, one more character and a line end counts 4.
    std::int64_t count;
    // False means case is ignored, so every row that leaves it unset matches across case.
    bool matchCase = false;
    // True is -U: the whole file is searched as one text and a match may hold line ends; false
    // searches each line alone, with its line end left out of the text.
    bool multiline = false;
    // Passed to FileOptions::encoding; the table leaves it at Auto, its GBK and GB18030 rows
    // included, and the long-text test forces Gbk.
    EncodingChoice encoding = EncodingChoice::Auto;
};

// Runs one row against a file already on disk: builds a RegexSearch from the row and hands it to
// replaceRegexInFile with the caller's options, whose encoding and text form are then overridden
// by the row's encoding and UTF-8.
Outcome replaceIn(const std::string& file, const RegexCase& c, const FileOptions& options = {})
{
    RegexSearch::Settings settings;
    settings.matchCase = c.matchCase;
    settings.multiline = c.multiline;
    // The constructor is where an unusable pattern or replacement throws RegexError, as the
    // refusal test shows, so a bad row fails here before any file is opened.
    const RegexSearch search(c.pattern, c.replacement, textops::TextForm::Utf8, settings);
    // Copied so a caller's preview observer survives, while the row still decides the encoding;
    // UTF-8 matches the text form the search was built with.
    FileOptions o = options;
    o.encoding = c.encoding;
    o.textForm = textops::TextForm::Utf8;
    return textops::replaceRegexInFile(file, search, o);
}

TEST(Regex, ReplacesAsTheTableSays)
{
    // Worked example, "an empty match after a non-empty one": in "xxa", x* first takes "xx", then
    // matches empty just after it before 'a', then empty again before the CR LF, giving "--a-" and
    // a count of 3. The line end is never part of the searched text, so no match falls between its
    // CR and LF.
    const RegexCase cases[] = {
        // The replacement's syntax.
        {"captures swapped", "alice@host bob@box\xC3\xA9\n", R"((\w+)@(\w+))", "$2@$1", "host@alice box\xC3\xA9@bob\n", 2},
        {"names and braces", "alice@host\xC3\xA9\n", R"((?<user>\w+)@(?<host>\w+))", "${host}.${user}${1}0",
         "host\xC3\xA9.alicealice0\n", 1},
        {"the whole match and dollars", "cost 5 \xC3\xA9\n", R"(\d+)", "$$$0$$", "cost $5$ \xC3\xA9\n", 1},
        {"upper and lower case, text too", "error: Disk Full \xC3\xA9\n", R"((\w+): (\w+) (\w+))", R"(\U$1\E: \L$2 ab\E $3)",
         "ERROR: disk ab Full \xC3\xA9\n", 1},
        {"escapes", "a b\xC3\xA9\n", " ", R"(\t\\\n)", "a\t\\\nb\xC3\xA9\n", 1},
        {"$name, and $1 before a letter", "alice@host\xC3\xA9\n", R"((?<user>\w+)@(?<h_2>\w+))", "$h_2.$user.$1a",
         "host\xC3\xA9.alice.alicea\n", 1},
        {"characters by their numbers", "a b\xC3\xA9\n", " ", R"(\x41\u{4E2D}\u{1F600}\xE9)",
         "aA\xE4\xB8\xAD\xF0\x9F\x98\x80\xC3\xA9" "b\xC3\xA9\n", 1},
        {"a group that took no part gives nothing", "b\r\n", "(a)|b", "[$1]", "[]\r\n", 1},
        // Empty matches, as a global substitution makes them.
        {"empty matches between characters", "ab\xC3\xA9\n", "x*", "-", "-a-b-\xC3\xA9-\n", 4},
        {"an empty match after a non-empty one", "xxa\r\n", "x*", "-", "--a-\r\n", 3},
        // Lines: ^ and $ at each line's start and end, the line end never in a match.
        {"^ on every line, each line end kept", "ab\r\ncd\nef\r\xC3\xA9", "^", ">", ">ab\r\n>cd\n>ef\r>\xC3\xA9", 4},
        {"$ before each line end", "ab\r\ncd\nef\r\xC3\xA9", "$", "<", "ab<\r\ncd<\nef<\r\xC3\xA9<", 4},
        {"no match spans lines", "a\nb\xC3\xA9\n", R"(a\s*b)", "X", "a\nb\xC3\xA9\n", 0},
        {"a space class stops at the line end", "a \r\nb\xC3\xA9\n", R"(\s+$)", "", "a\r\nb\xC3\xA9\n", 1},
        // The whole file as one text.
        {"-U across lines", "a\nb\nc\xC3\xA9\n", R"(a\nb)", "X", "X\nc\xC3\xA9\n", 1, false, true},
        {"-U: '.' stops at a line end", "a\nb\xC3\xA9\n", "a.b", "X", "a\nb\xC3\xA9\n", 0, false, true},
        {"-U: unless (?s)", "a\r\nb\xC3\xA9\n", "(?s)a.+b", "X", "X\xC3\xA9\n", 1, false, true},
        {"-U: ^ at every line, \\A once", "a\nb\xC3\xA9\n", R"(^|\A)", ">", ">a\n>b\xC3\xA9\n", 2, false, true},
        {"-U: a match that joins lines", "one,\ntwo\xC3\xA9\n", R"(,\R)", ", ", "one, two\xC3\xA9\n", 1, false, true},
        // Lookaround.
        {"lookbehind", "cost $12 and 7 \xC3\xA9\n", R"((?<=\$)\d+)", "N", "cost $N and 7 \xC3\xA9\n", 1},
        {"lookahead", "a1 b2 c\xC3\xA9\n", R"(\w(?=\d))", "_", "_1 _2 c\xC3\xA9\n", 2},
        // Case, in every script.
        {"Latin ignoring case", "\xC3\x89" "cole\n", "\xC3\xA9" "COLE", "E", "E\n", 1},
        {"Greek ignoring case", "\xCE\xA3\xCE\x8A\xCE\xA3\n", "\xCF\x83\xCE\xAF\xCF\x82", "s", "s\n", 1},
        {"full-width ignoring case", "\xEF\xBC\xA1\xEF\xBC\xA2\n", "\xEF\xBD\x81\xEF\xBD\x82", "ab", "ab\n", 1},
        {"the Kelvin sign is a k", "\xE2\x84\xAA" "ey\n", "key", "K", "K\n", 1},
        {"case kept with --match-case", "\xC3\x89" "cole\n", "\xC3\xA9" "cole", "E", "\xC3\x89" "cole\n", 0, true},
        // GBK and GB18030 through UTF-8 (CR LF lines, kept by every line-end policy).
        {"GBK: a backslash never inside \xE4\xB9\x97", "\x81\x5C\\\r\n", R"(\\)", "/", "\x81\x5C/\r\n", 1},
        {"GBK: '.' is one Chinese character", "\xD6\xD0x\r\n", "^.", "[$0]", "[\xD6\xD0]x\r\n", 1},
        {"GBK: \\w+ over Chinese text", "\xD6\xD0\xCE\xC4 abc\r\n", R"(\w+)", "<$0>", "<\xD6\xD0\xCE\xC4> <abc>\r\n", 2},
        {"GBK: a replacement in Chinese", "a,b\r\n", ",", "\xEF\xBC\x8C", "a\xA3\xAC" "b\r\n", 1},
        {"GB18030: a four-byte character is one", "x\x95\x32\x82\x36y\r\n", "x.y", "[$0]", "[x\x95\x32\x82\x36y]\r\n", 1},
        {"GB18030: upper case outside GBK takes four bytes", "\xA8\xA4\r\n", ".", R"(\U$0)", "\x81\x30\x86\x38\r\n", 1},
        {"GBK: bytes that are no character stay, unmatched", "ab\x81 cd\xFF\r\n", "[a-z ]+", "<$0>", "<ab>\x81 <cd>\xFF\r\n", 2},
        {"GBK: Greek and full-width letters ignoring case", "\xA6\xA1\xA3\xC1\r\n", "\xCE\xB1\xEF\xBD\x81", "x", "x\r\n", 1},
    };
    // Every row gets a new folder and file, so nothing one row writes reaches the next.
    for (const RegexCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The relative name "f.txt" is made inside this folder while it lives, as the checks on
        // "." elsewhere in this file rely on.
        TempFolder folder;
        writeBytes("f.txt", c.bytes);
        const Outcome o = replaceIn("f.txt", c);
        // On failure the message spells out the Failure and its details, so a wrong row says why
        // instead of only showing a zero count.
        EXPECT_FALSE(o.failed()) << textops::messages::failureText(o.failure, o);
        EXPECT_EQ(o.count, c.count);
        // Compared byte for byte: every byte outside a match, line ends and multi-byte characters
        // included, must come back exactly.
        EXPECT_EQ(readBytes("f.txt"), c.expected);
    }
}

// A UTF-8 file is matched as UTF-8 even when some of its bytes are not.
TEST(Regex, BytesThatAreNoUtf8AreKeptAndNeverMatched)
{
    TempFolder folder;
    // The stray bytes here are single bytes or cut-short sequences that no whole UTF-8 character
    // covers.
    writeBytes("f.txt", "ab\xFF" "cd\xE4\xB8 \xC3\xA9\xC3\n");
    // Neither \S+, the \xFF alternative nor '.' ever takes a stray byte: the four matches are
    // "ab", "cd", the space and the last whole character, each turned into W, while the stray
    // bytes between them are copied through.
    const RegexSearch search(R"(\S+|\xFF|.)", "W", textops::TextForm::Utf8, {});
    FileOptions options;
    // A fixed encoding skips detection, so the file is read as UTF-8 even though it is not valid
    // UTF-8 throughout.
    options.fixedEncoding = &textops::Utf8::encoding();
    const Outcome o = textops::replaceRegexInFile("f.txt", search, options);
    EXPECT_EQ(o.count, 4);
    EXPECT_EQ(readBytes("f.txt"), "W\xFFW\xE4\xB8WW\xC3\n");
}

// Empty matches on a long text: each search after an empty one stays with
// the JIT, and -U finds each match's line without walking the long line
// again, so a line (or a whole file) of megabytes is done in time, not
// refused at the time bound after work that grows with the text at every step.
TEST(Regex, EmptyMatchesOnALongText)
{
    TempFolder folder;
    std::string bytes;
    std::string expected;
    // Each round adds four bytes, 'a', a two-byte GBK character and 'b', so the single line is
    // 1,600,000 bytes before its CR LF.
    for (int k = 0; k < 400000; ++k) {
        bytes += "a\xD6\xD0" "b";
        // x* matches empty before each of the three characters, so each round gives three dashes
        // and the rounds give 1,200,000 matches in all.
        expected += "-a-\xD6\xD0-b";
    }
    for (const bool multiline : {false, true}) {
        SCOPED_TRACE(multiline ? "-U" : "line by line");
        writeBytes("f.txt", bytes + "\r\n");
        // Gbk is forced so the two bytes form one character and no empty match falls between them.
        const Outcome o = replaceIn("f.txt", {"", "", "x*", "-", "", 0, false, multiline, EncodingChoice::Gbk});
        ASSERT_FALSE(o.failed()) << textops::messages::failureText(o.failure, o);
        // Line by line one more empty match sits at the line's end before CR LF; with -U there is
        // also one after the final LF at the file's end, giving 1,200,002.
        EXPECT_EQ(o.count, 1200000 + (multiline ? 2 : 1));
        // EXPECT_TRUE over == keeps gtest from printing two multi-megabyte strings when they
        // differ.
        EXPECT_TRUE(readBytes("f.txt") == expected + (multiline ? "-\r\n-" : "-\r\n"));
    }
}

TEST(Regex, PatternsAndReplacementsThatCannotWorkAreRefusedWithTheirPlace)
{
    // text tells whether the pattern or the replacement was refused, offset is the byte position
    // within that text, such as 1 for the '$' in "x$2", and words is a piece the message must
    // contain.
    struct ErrorCase {
        const char* name;
        const char* pattern;
        const char* replacement;
        textops::RegexError::Text text;
        std::size_t offset;
        const char* words; // in the message
    };
    // "a(b" is refused at 3, its end, where the ')' would have to go; an empty words entry, as for
    // \C, checks only the place, since find of an empty string always succeeds.
    const ErrorCase cases[] = {
        {"an unclosed group", "a(b", "x", textops::RegexError::Text::Pattern, 3, "missing closing parenthesis"},
        {"a bad quantifier", "a{2,1}", "x", textops::RegexError::Text::Pattern, 5, "out of order"},
        {"a group that is not there", "(a)", "x$2", textops::RegexError::Text::Replacement, 1, "has 1 group"},
        {"a name that is not there", "(?<a>x)", "${b}", textops::RegexError::Text::Replacement, 0, "no group named 'b'"},
        {"sed's \\1", "(a)", R"(\1)", textops::RegexError::Text::Replacement, 0, "written $1"},
        {"a lone dollar", "a", "5$", textops::RegexError::Text::Replacement, 1, "'$' must be followed"},
        {"a $name that is not there", "(?<a>x)", "$ab", textops::RegexError::Text::Replacement, 0, "write ${name}"},
        {"\\x with one digit", "a", R"(\x4)", textops::RegexError::Text::Replacement, 0, "two hex digits"},
        {"\\u without braces", "a", R"(x\u4E2D)", textops::RegexError::Text::Replacement, 1, "{hex digits}"},
        {"\\u{} of a surrogate", "a", R"(\u{D800})", textops::RegexError::Text::Replacement, 0, "no character"},
        {"\\C would split a character", R"(a\C)", "x", textops::RegexError::Text::Pattern, 3, ""},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Constructing the search is enough: the error must come before there is any file for
            // it to touch.
            RegexSearch search(c.pattern, c.replacement, textops::TextForm::Utf8, {});
            ADD_FAILURE() << "accepted";
        } catch (const textops::RegexError& e) {
            EXPECT_EQ(e.text(), c.text);
            EXPECT_EQ(e.offset(), c.offset);
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
        }
    }
}

TEST(Regex, FilesThatCannotBeDoneAreRefusedAndLeftAsTheyWere)
{
    struct RefusalCase {
        const char* name;
        RegexCase c;
        textops::RegexBounds bounds;
        Failure failure;
    };
    // A negative time with nothing added per 16 MiB leaves no time at all, so even the five-byte
    // file must hit the bound.
    textops::RegexBounds noTime;
    noTime.time = std::chrono::milliseconds(-1);
    noTime.per16MiB = std::chrono::milliseconds(0);
    // The backtracking row keeps the default bounds: (a+)+$ failing at the 'b' after 5000 'a's
    // must still be stopped. The GBK rows need a text GBK cannot hold, once typed in the
    // replacement and once produced by \U.
    const RefusalCase cases[] = {
        {"catastrophic backtracking", {"", std::string(5000, 'a') + "b\r\n", "(a+)+$", "x", "", 0}, {}, Failure::RegexLimit},
        {"the time bound", {"", "abc\r\n", "b", "x", "", 0}, noTime, Failure::RegexLimit},
        {"a replacement GBK cannot hold", {"", "abc\r\n", "b", "\xF0\x9F\x98\x80", "", 0, false, false, EncodingChoice::Gbk},
         {}, Failure::TextNotRepresentable},
        {"an upper case GBK cannot hold", {"", "\xA8\xA4\r\n", ".", R"(\U$0)", "", 0, false, false, EncodingChoice::Gbk},
         {}, Failure::TextNotRepresentable},
    };
    for (const RefusalCase& r : cases) {
        SCOPED_TRACE(r.name);
        // Each refusal must hold both line by line and with the whole file as one text.
        for (const bool multiline : {false, true}) {
            SCOPED_TRACE(multiline ? "whole file" : "by line");
            TempFolder folder;
            writeBytes("f.txt", r.c.bytes);
            // Taken before the run so the modification time can show the file was not rewritten,
            // even with the same bytes.
            const struct stat before = statOf("f.txt");
            RegexSearch::Settings settings;
            settings.multiline = multiline;
            settings.bounds = r.bounds;
            const RegexSearch search(r.c.pattern, r.c.replacement, textops::TextForm::Utf8, settings);
            FileOptions options;
            options.encoding = r.c.encoding;
            options.textForm = textops::TextForm::Utf8;
            const auto started = std::chrono::steady_clock::now();
            const Outcome o = textops::replaceRegexInFile("f.txt", search, options);
            // The refusal has to come from the bound, well before backtracking of this size would
            // end by itself.
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
            EXPECT_EQ(o.failure, r.failure);
            EXPECT_EQ(readBytes("f.txt"), r.c.bytes);
            // A rewrite, even of identical bytes, would show in the nanoseconds of the
            // modification time.
            EXPECT_EQ(statOf("f.txt").st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            // No work file may be left beside the refused file.
            EXPECT_EQ(entriesOf("."), std::set<std::string>{"f.txt"});
        }
    }
}

// The dry run decides as the real run does: the same count, and the lines it
// tells, with their new text, are the lines that change.
TEST(Regex, DryRunCountsWhatTheRealRunDoes)
{
    // Reads the diff's hunks: the old numbers of the lines removed, and the
    // new lines' text as it would be written.
    struct Recorder : textops::DiffObserver {
        // Old line numbers of the lines the diff removes, in the order they appear.
        std::vector<std::uint64_t> numbers;
        // Text of the added lines joined as it would be written, line ends included.
        std::string after;
        // Gathers the hunks, delivered in pieces, into one string, then walks it one line at a
        // time.
        void fileDiff(textops::FileDiff diff) override
        {
            std::string hunks;
            diff.hunks.read([&](std::string_view piece) { hunks += piece; });
            // Old-side number of the next line; set by each "@@ -N" header, where stoull stops at
            // the comma or space after N, so "@@ -3,2 +3,2 @@" gives 3.
            std::uint64_t old = 0;
            // First character of the previous diff line, so a "\" marker can tell whether it
            // follows an added line.
            char last = 0;
            for (std::size_t at = 0; at < hunks.size();) {
                std::size_t end = hunks.find('\n', at);
                // Each line keeps its LF; a last line without one runs to the end of the text.
                end = end == std::string::npos ? hunks.size() : end + 1;
                const std::string_view line(hunks.data() + at, end - at);
                // Only removed and context lines advance the old number; added lines and markers
                // leave it.
                if (line.substr(0, 4) == "@@ -")
                    old = std::stoull(std::string(line.substr(4)));
                else if (line[0] == '-')
                    numbers.push_back(old++);
                else if (line[0] == ' ')
                    ++old;
                else if (line[0] == '+')
                    after += line.substr(1);
                else if (line[0] == '\\' && last == '+')
                    after.pop_back(); // "\ No newline at end of file": the LF was the diff's own
                last = line[0];
                at = end;
            }
        }
    };
    // lines are the old line numbers the preview must report, newText the new text of exactly
    // those lines.
    struct DryCase {
        RegexCase c;
        std::vector<std::uint64_t> lines;
        std::string newText; // of the lines told
    };
    const std::string bytes = "k1\nx\nk2 k3\n\xC3\xA9\nk4\nk5";
    const DryCase cases[] = {
        {{"by line", bytes, R"(k(\d))", "<$1>", "<1>\nx\n<2> <3>\n\xC3\xA9\n<4>\n<5>", 5}, {1, 3, 5, 6},
         "<1>\n<2> <3>\n<4>\n<5>"},
        {{"whole file, matches across lines", bytes, R"(k\d\n\w*)", "J", "J\nk2 J\nJ", 3, false, true},
         {1, 2, 3, 4, 5, 6}, "J\nk2 J\nJ"},
    };
    for (const DryCase& d : cases) {
        SCOPED_TRACE(d.c.name);
        TempFolder folder;
        writeBytes("f.txt", bytes);
        Recorder recorder;
        FileOptions preview;
        // A preview observer makes this a dry run: the diff goes to the recorder and the file must
        // stay as it was.
        preview.preview = &recorder;
        const Outcome dry = replaceIn("f.txt", d.c, preview);
        EXPECT_EQ(readBytes("f.txt"), bytes);
        EXPECT_EQ(dry.count, d.c.count);
        EXPECT_EQ(recorder.numbers, d.lines);
        EXPECT_EQ(recorder.after, d.newText);
        // The real run on the same untouched file must count what the dry run counted and write
        // the expected bytes.
        const Outcome real = replaceIn("f.txt", d.c);
        EXPECT_EQ(real.count, dry.count);
        EXPECT_EQ(readBytes("f.txt"), d.c.expected);
    }
}

} // namespace
