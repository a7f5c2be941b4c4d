// Runs the real tarn-cli on real files: exit status, stdout, stderr and the
// file's bytes afterwards.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <chrono>
#include <thread>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/cli/CliRunner.h"
#include "tests/textops/TempFolder.h"
#include "textops/Messages.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kC[] = "C";
constexpr const char kUtf8[] = "C.UTF-8";

// The outcome texts in code-page 936 bytes, as the C locale prints them.
constexpr const char kGbkReplaced2[] = "2 \xB4\xA6\xB1\xBB\xCC\xE6\xBB\xBB.\n";                  // 2 处被替换.
constexpr const char kGbkReplaced1[] = "1 \xB4\xA6\xB1\xBB\xCC\xE6\xBB\xBB.\n";                  // 1 处被替换.
constexpr const char kGbkNotFound[] = "\xC3\xBB\xD3\xD0\xD5\xD2\xB5\xBD\xD7\xD6\xB7\xFB\xB4\xAE\n"; // 没有找到字符串
constexpr const char kGbkAppended[] = "\xD7\xB7\xBC\xD3\xCD\xEA\xB3\xC9\n";                       // 追加完成

// A temporary folder per test: `work` is the current directory of the run
// (where a work file would appear), the program's output goes beside it.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = folder_.path();
        work_ = root_ / "work";
        fs::create_directory(work_);
    }
    RunResult run(const char* locale, const std::vector<std::string>& args, const char* stdoutPath = nullptr,
                  const std::function<void()>& inChild = {})
    {
        return runCli(work_, root_, locale, args, stdoutPath, inChild);
    }
    std::set<std::string> workListing() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(work_))
            names.insert(e.path().filename().string());
        return names;
    }

    // Not entered: each run is started in its own folder (startCli).
    TempFolder folder_{false};
    fs::path root_;
    fs::path work_;
};

struct Case {
    const char* name;
    const char* locale;
    std::vector<std::string> args;
    const char* file;                  // the file the case looks at, in the current directory
    std::optional<std::string> before; // its bytes before the run; nullopt: no such file
    int status;
    std::string out;                   // stdout, exactly
    std::optional<std::string> errHas; // a part of stderr; empty: stderr is empty; nullopt: not looked at
    std::optional<std::string> after;  // its bytes after the run; nullopt: no such file
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        // replace
        {"ReplaceFoundUtf8", kUtf8, {"replace", "f.txt", "o", "0"}, "f.txt", "one\ntwo", 0, "2 处被替换.\n", "", "0ne\ntw0"},
        {"ReplaceFoundCLocalePrintsGbk", kC, {"replace", "f.txt", "o", "0"}, "f.txt", "one\ntwo", 0, kGbkReplaced2, "", "0ne\ntw0"},
        {"ReplaceFoundPosixLocalePrintsGbk", "POSIX", {"replace", "f.txt", "o", "0"}, "f.txt", "one\ntwo", 0, kGbkReplaced2, "", "0ne\ntw0"},
        {"ReplaceKeepsAScriptsLineEnds", kUtf8, {"replace", "--match-case", "s.sh", "hello", "bye"}, "s.sh", "#!/bin/sh\necho hello\n", 0, "1 处被替换.\n", "", "#!/bin/sh\necho bye\n"},
        // Case matches unless -i, as in sed, grep and ripgrep; --match-case says the default.
        {"ReplaceMatchesCaseByDefault", kUtf8, {"replace", "f.txt", "hello", "Bye"}, "f.txt", "Hello HELLO hello\r\n", 0, "1 处被替换.\n", "", "Hello HELLO Bye\r\n"},
        {"ReplaceIgnoresCaseWithI", kUtf8, {"replace", "-i", "f.txt", "hello", "Bye"}, "f.txt", "Hello HELLO\r\n", 0, "2 处被替换.\n", "", "Bye Bye\r\n"},
        {"ReplaceIgnoresCaseLongForm", kUtf8, {"replace", "--ignore-case", "f.txt", "ΑΒΓ", "x"}, "f.txt", "αβγ ΑΒΓ\n", 0, "2 处被替换.\n", "", "x x\n"},
        {"ReplaceLastCaseOptionWins", kUtf8, {"replace", "-i", "--match-case", "f.txt", "hello", "Bye"}, "f.txt", "Hello\r\n", 1, "没有找到字符串\n", "", "Hello\r\n"},
        {"ReplaceMatchCaseNotFound", kUtf8, {"replace", "--match-case", "f.txt", "hello", "Bye"}, "f.txt", "Hello HELLO\r\n", 1, "没有找到字符串\n", "", "Hello HELLO\r\n"},
        {"ReplaceNotFoundCLocale", kC, {"replace", "f.txt", "zz", "y"}, "f.txt", "abc\r\n", 1, kGbkNotFound, "", "abc\r\n"},
        {"ReplaceMissingFile", kUtf8, {"replace", "f.txt", "a", "b"}, "f.txt", std::nullopt, 2, "没有找到字符串\n", "Unable to open the file.\n", std::nullopt},
        {"ReplaceEmptyFind", kUtf8, {"replace", "f.txt", "", "x"}, "f.txt", "abc\r\n", 1, "没有找到字符串\n", "", "abc\r\n"},
        {"ReplaceDirectoryFails", kUtf8, {"replace", ".", "a", "b"}, "f.txt", std::nullopt, 2, "没有找到字符串\n", "Unable to open the file.\n", std::nullopt},
        {"ReplaceAfterDoubleDash", kUtf8, {"replace", "--match-case", "--", "f.txt", "-x", "--y"}, "f.txt", "a-x\r\n", 0, "1 处被替换.\n", "", "a--y\r\n"},
        {"ReplaceChineseFileName", kUtf8, {"replace", "文件.txt", "b", "c"}, "文件.txt", "ab\r\n", 0, "1 处被替换.\n", "", "ac\r\n"},
        // texts: bytes as they stand in the C locale, converted in a UTF-8 locale
        {"ReplaceCLocaleTakesBytes", kC, {"replace", "f.txt", "\xB0\xA1", "\xD6\xD0"}, "f.txt", "x\xB0\xA1y\r\n", 0, kGbkReplaced1, "", "x\xD6\xD0y\r\n"},
        {"ReplaceUtf8Converts", kUtf8, {"replace", "f.txt", "啊", "中"}, "f.txt", "x\xB0\xA1y\r\n", 0, "1 处被替换.\n", "", "x\xD6\xD0y\r\n"},
        {"ReplaceInUtf8FileKeepsItsLineEnds", kUtf8, {"replace", "f.txt", "啊", "中"}, "f.txt", "x啊y\r\nz\n", 0, "1 处被替换.\n", "", "x中y\r\nz\n"},
        {"FindOutsideGbkInGb18030Form", kUtf8, {"replace", "f.txt", "o😀", "0"}, "f.txt", "one\r\n", 1, "没有找到字符串\n", "", "one\r\n"},
        {"ReplaceOutsideGbkInGb18030Form", kUtf8, {"replace", "f.txt", "o", "😀"}, "f.txt", "one \xD6\xD0\r\n", 0, "1 处被替换.\n", "", "\x94\x39\xFC\x36ne \xD6\xD0\r\n"},
        {"ReplaceOutsideGbkRefusedInGbk", kUtf8, {"replace", "--encoding=gbk", "f.txt", "o", "😀"}, "f.txt", "one\r\n", 2, "", "输入的文字中有 GBK 不能表示的字符 U+1F600", "one\r\n"},
        {"UnknownEncoding", kUtf8, {"replace", "--encoding=latin1", "f.txt", "o", "0"}, "f.txt", "one\r\n", 2, "", "unknown encoding 'latin1'", "one\r\n"},
        {"FindNotUtf8", kUtf8, {"replace", "f.txt", "o\xFF", "0"}, "f.txt", "o\xFF\r\n", 2, "", "FIND is not valid UTF-8 text", "o\xFF\r\n"},
        // errors that end the operation at once
        {"ReplaceImproperPair", kC, {"replace", "-i", "f.txt", "a", "b"}, "f.txt", "\x81\x30 a\r\n", 2, "", "Encountered an improper argument.\n", "\x81\x30 a\r\n"},
        {"ReplaceHoldingItsSearchTextInOnePass", kUtf8, {"replace", "f.txt", "abc", "ABC"}, "f.txt", "abc\r\n", 0, "1 处被替换.\n", "", "ABC\r\n"},
        {"ReplaceNeverEndsUtf8", kUtf8, {"replace", "--match-case", "f.txt", "aba", "baab"}, "f.txt", "aaba\r\n", 2, "", utf8FromGbk(textops::messages::kNeverEnds), "aaba\r\n"},
        {"ReplaceNeverEndsCLocale", kC, {"replace", "f.txt", "ab", "bbaa"}, "f.txt", "aab\r\n", 2, "", textops::messages::kNeverEnds, "aab\r\n"},
        // regular expressions
        {"RegexCaptureSwap", kUtf8, {"replace", "-E", "f.txt", R"((\w+)@(\w+))", "$2@$1"}, "f.txt", "a@b \xD6\xD0@x\r\n", 0, "2 处被替换.\n", "", "b@a x@\xD6\xD0\r\n"},
        {"RegexCLocaleTakesBytes", kC, {"replace", "--regex", "f.txt", "[0-9]+", "<$0>"}, "f.txt", "a12 \xD6\xD0\r\n", 0, kGbkReplaced1, "", "a<12> \xD6\xD0\r\n"},
        {"RegexUpperCase", kUtf8, {"replace", "-E", "f.txt", R"(error: (\w+))", R"(ERROR: \U$1)"}, "f.txt", "error: disk\r\n", 0, "1 处被替换.\n", "", "ERROR: DISK\r\n"},
        {"RegexMultiline", kUtf8, {"replace", "-EU", "f.txt", R"(a\Rb)", "X"}, "f.txt", "a\r\nb\r\nc\r\n", 0, "1 处被替换.\n", "", "X\r\nc\r\n"},
        {"RegexMultilineDryRun", kUtf8, {"replace", "-EUn", "f.txt", R"(a\Rb)", "X"}, "f.txt", "a\r\nb\r\nc\r\n", 0,
         "--- f.txt\n+++ f.txt\n@@ -1,3 +1,2 @@\n-a\r\n-b\r\n+X\r\n c\r\n", "1 处被替换.\n", "a\r\nb\r\nc\r\n"},
        // With -U a CR LF is one line end for $ when every line end is one: "\s+$"
        // keeps the CRs (and takes the last line end, which \s matches too);
        // "\h+$" trims blanks and keeps every line end, of any kind.
        {"RegexMultilineCrLfIsOneLineEnd", kUtf8, {"replace", "-EU", "f.txt", R"(\s+$)", ""}, "f.txt", "a \r\nb \r\n", 0,
         "2 处被替换.\n", "", "a\r\nb"},
        {"RegexMultilineTrimKeepsMixedLineEnds", kUtf8, {"replace", "-EU", "f.txt", R"(\h+$)", ""}, "f.txt", "a \nb\t\r\nc \r", 0,
         "3 处被替换.\n", "", "a\nb\r\nc\r"},
        // -w: not next to a letter of any script, a digit or '_'; a Chinese
        // character is a letter, so a word in Chinese text ends at a space or a mark.
        {"WordAscii", kUtf8, {"replace", "-w", "f.txt", "cat", "DOG"}, "f.txt", "cat concat cat_x (cat) 猫cat\n", 0,
         "2 处被替换.\n", "", "DOG concat cat_x (DOG) 猫cat\n"},
        {"WordInGbk", kUtf8, {"replace", "-w", "f.txt", "cat", "中"}, "f.txt", "\xD6\xD0cat cat\r\n", 0,
         "1 处被替换.\n", "", "\xD6\xD0cat \xD6\xD0\r\n"},
        {"WordFullWidthIgnoringCase", kUtf8, {"replace", "-w", "-i", "f.txt", "ｃａｔ", "x"}, "f.txt", "ＣＡＴ ｃａｔｓ\n", 0,
         "1 处被替换.\n", "", "x ｃａｔｓ\n"},
        {"WordChinese", kUtf8, {"replace", "-w", "f.txt", "中文", "英文"}, "f.txt", "中文，中文字 中文\n", 0,
         "2 处被替换.\n", "", "英文，中文字 英文\n"},
        {"WordFixedTextIsTakenAsItStands", kUtf8, {"replace", "-w", "f.txt", "a.b", "$1\\"}, "f.txt", "a.b axb a.bc\n", 0,
         "1 处被替换.\n", "", "$1\\ axb a.bc\n"},
        {"WordRegex", kUtf8, {"replace", "-w", "-E", "f.txt", "foo\\d", "X"}, "f.txt", "foo1 foo22\n", 0,
         "1 处被替换.\n", "", "X foo22\n"},
        {"WordRegexErrorAtItsPlace", kUtf8, {"replace", "-w", "-E", "f.txt", "fo(o", "X"}, "f.txt", "foo\n", 2, "",
         "(at character 5)\n    fo(o\n        ^\n", "foo\n"},
        // --max-count: the first N replacements of the file, left to right, line after line.
        {"MaxCountFixedText", kUtf8, {"replace", "--max-count=3", "f.txt", "a", "b"}, "f.txt", "a a a\r\na a\r\n", 0,
         "3 处被替换.\n", "", "b b b\r\na a\r\n"},
        {"MaxCountSplices", kUtf8, {"replace", "--max-count", "1", "f.txt", "ab", "a"}, "f.txt", "aabb\n", 0,
         "1 处被替换.\n", "", "aab\n"},
        {"MaxCountRegex", kUtf8, {"replace", "-E", "--max-count=2", "f.txt", "x(\\d)", "y$1"}, "f.txt", "x1 x2\nx3\n", 0,
         "2 处被替换.\n", "", "y1 y2\nx3\n"},
        {"MaxCountWholeFile", kUtf8, {"replace", "-EU", "--max-count=1", "f.txt", "x\\d\\R", ""}, "f.txt", "x1\nx2\n", 0,
         "1 处被替换.\n", "", "x2\n"},
        {"MaxCountUtf16", kUtf8, {"replace", "--max-count=1", "f.txt", "a", "b"}, "f.txt", std::string("\xFF\xFE" "a\0a\0", 6), 0,
         "1 处被替换.\n", "", std::string("\xFF\xFE" "b\0a\0", 6)},
        {"MaxCountNotANumber", kUtf8, {"replace", "--max-count=x", "f.txt", "a", "b"}, "f.txt", "a\n", 2, "",
         "--max-count takes a number of 0 or more, not 'x'", "a\n"},
        {"RegexBadPatternShowsThePlace", kUtf8, {"replace", "-E", "f.txt", "中(b", "x"}, "f.txt", "abc\r\n", 2, "",
         "FIND is not a regular expression that can be used: missing closing parenthesis (at character 4)\n    中(b\n        ^\nnothing was changed\n", "abc\r\n"},
        // A tab is shown as it is, with a tab under it; a line end as \x0A.
        {"RegexCaretAfterATab", kUtf8, {"replace", "-E", "f.txt", "x", "\t$9"}, "f.txt", "abc\r\n", 2, "",
         "(at character 2)\n    \t$9\n    \t^\n", "abc\r\n"},
        {"RegexCaretAfterALineEnd", kUtf8, {"replace", "-E", "f.txt", "a\n(b", "x"}, "f.txt", "abc\r\n", 2, "",
         "(at character 5)\n    a\\x0A(b\n           ^\n", "abc\r\n"},
        {"RegexMissingGroupRefused", kUtf8, {"replace", "-E", "f.txt", "(a)", "x$2"}, "f.txt", "abc\r\n", 2, "",
         "REPLACE cannot be used with this pattern: $2 refers to group 2, but the pattern has 1 group (at character 2)\n    x$2\n     ^\n", "abc\r\n"},
        {"RegexLimitNamesTheFile", kUtf8, {"replace", "-E", "f.txt", "(a+)+$", "x"}, "f.txt", std::string(3000, 'a') + "b\r\n", 2,
         "", "tarn-cli: f.txt: " + utf8FromGbk(textops::messages::kRegexLimit) + "\n", std::string(3000, 'a') + "b\r\n"},
        {"MultilineWithoutRegex", kC, {"replace", "-U", "f.txt", "a", "b"}, "f.txt", "abc\r\n", 2, "", "-U (--multiline) is for regular expressions: add -E", "abc\r\n"},
        {"AppendHasNoRegex", kC, {"append", "-E", "f.txt", "a"}, "f.txt", "abc\r\n", 2, "", "unknown option '--regex' for append", "abc\r\n"},
        // append
        {"AppendIfAbsentAppended", kUtf8, {"append", "--match-case", "--if-absent", "f.txt", "ABC"}, "f.txt", "x\r\nabc\r\n", 0, "追加完成\n", "", "x\r\nabc\r\nABC\r\n"},
        {"AppendIfAbsentPresent", kUtf8, {"append", "-i", "--if-absent", "f.txt", "ABC"}, "f.txt", "x\r\nabc\r\n", 1, "没有追加.\n", "", "x\r\nabc\r\n"},
        {"AppendWithTheFilesOwnLineEnd", kUtf8, {"append", "f.txt", "c"}, "f.txt", "a\nb\n", 0, "追加完成\n", "", "a\nb\nc\n"},
        {"AppendWithoutCheck", kUtf8, {"append", "f.txt", "abc"}, "f.txt", "abc\r\n", 0, "追加完成\n", "", "abc\r\nabc\r\n"},
        {"AppendMissingFileIfAbsent", kUtf8, {"append", "--if-absent", "f.txt", "C"}, "f.txt", std::nullopt, 0, "追加完成\n", "Unable to open the file.\n", "C\n"},
        {"AppendDirectoryFails", kUtf8, {"append", ".", "C"}, "f.txt", std::nullopt, 2, "没有追加.\n", "Unable to open the file.\n", std::nullopt},
        {"AppendIntoMissingFolderFails", kUtf8, {"append", "nodir/f.txt", "C"}, "nodir/f.txt", std::nullopt, 2, "没有追加.\n", utf8FromGbk(textops::messages::kAppendOpenFailed), std::nullopt},
        {"AppendIfAbsentIntoMissingFolderFails", kUtf8, {"append", "--if-absent", "nodir/f.txt", "C"}, "nodir/f.txt", std::nullopt, 2, "没有追加.\n", "Unable to open the file.\n", std::nullopt},
        {"AppendUtf8Converts", kUtf8, {"append", "f.txt", "中文"}, "f.txt", "\xB0\xA1", 0, "追加完成\n", "", "\xB0\xA1\r\n\xD6\xD0\xCE\xC4\r\n"},
        // A file of ASCII bytes only takes the locale's character set: UTF-8 here, GBK in the C locale.
        {"AsciiFileTakesTheLocalesUtf8", kUtf8, {"replace", "--match-case", "f.txt", "TITLE", "中文标题"}, "f.txt", "title: TITLE\n", 0, "1 处被替换.\n", "", "title: 中文标题\n"},
        {"AsciiFileInTheCLocaleIsGbk", kC, {"replace", "--match-case", "f.txt", "TITLE", "\xD6\xD0"}, "f.txt", "title: TITLE\n", 0, kGbkReplaced1, "", "title: \xD6\xD0\n"},
        {"AppendCLocaleTakesBytes", kC, {"append", "f.txt", "\xD6\xD0"}, "f.txt", "x", 0, kGbkAppended, "", "x\r\n\xD6\xD0\r\n"},
        {"ContentOutsideGbkInGb18030Form", kUtf8, {"append", "--encoding=gb18030", "f.txt", "😀"}, "f.txt", std::nullopt, 0, "追加完成\n", "", "\r\n\x94\x39\xFC\x36\r\n"},
        {"AppendImproperPair", kC, {"append", "-i", "--if-absent", "f.txt", "abc"}, "f.txt", "\x81\x30\r\n", 2, "", "Encountered an improper argument.\n", "\x81\x30\r\n"},
        // usage
        {"NoArguments", kC, {}, "f.txt", "abc\r\n", 2, "", "no command given", "abc\r\n"},
        {"UnknownCommand", kC, {"frobnicate", "f.txt"}, "f.txt", "abc\r\n", 2, "", "unknown command 'frobnicate'", "abc\r\n"},
        {"ReplaceTooFewOperands", kC, {"replace", "f.txt"}, "f.txt", "abc\r\n", 2, "", "replace takes 3 operands, 1 given", "abc\r\n"},
        // options anywhere before "--"; after it, operands even when they look like options
        {"ReplaceOptionAfterOperands", kUtf8, {"replace", "f.txt", "hello", "Bye", "--match-case"}, "f.txt", "Hello HELLO\r\n", 1, "没有找到字符串\n", "", "Hello HELLO\r\n"},
        {"ReplaceOptionBetweenOperands", kUtf8, {"replace", "f.txt", "--match-case", "hello", "Bye"}, "f.txt", "Hello HELLO\r\n", 1, "没有找到字符串\n", "", "Hello HELLO\r\n"},
        {"ReplaceOptionWithValueAfterOperands", kUtf8, {"replace", "f.txt", "o", "😀", "--encoding", "gbk"}, "f.txt", "one\r\n", 2, "", "输入的文字中有 GBK 不能表示的字符 U+1F600", "one\r\n"},
        {"AppendOptionsAfterOperands", kUtf8, {"append", "f.txt", "ABC", "--if-absent", "-i"}, "f.txt", "x\r\nabc\r\n", 1, "没有追加.\n", "", "x\r\nabc\r\n"},
        {"ReplaceOptionAfterDoubleDashIsAText", kUtf8, {"replace", "f.txt", "hello", "--", "--match-case"}, "f.txt", "hello\r\n", 0, "1 处被替换.\n", "", "--match-case\r\n"},
        {"ReplaceOptionAfterDoubleDashIsAFile", kUtf8, {"replace", "--", "--dry-run", "a", "b"}, "--dry-run", "a\r\n", 0, "1 处被替换.\n", "", "b\r\n"},
        {"ReplaceFileNamedDashIsDotSlashDash", kUtf8, {"replace", "./-", "a", "b"}, "-", "a\r\n", 0, "1 处被替换.\n", "", "b\r\n"},
        {"ReplaceLoneDashIsAText", kUtf8, {"replace", "f.txt", "-", "+"}, "f.txt", "a-b\r\n", 0, "1 处被替换.\n", "", "a+b\r\n"},
        {"ReplaceDashTextWithoutDoubleDash", kC, {"replace", "f.txt", "-x", "y"}, "f.txt", "a-x\r\n", 2, "", "unknown option '-x' for replace (put -- before a text or path that starts with '-')", "a-x\r\n"},
        {"ReplaceTooManyOperands", kC, {"replace", "f.txt", "a", "b", "c"}, "f.txt", "abc\r\n", 2, "", "replace takes 3 operands, 4 given", "abc\r\n"},
        {"ReplaceHasNoIfAbsent", kC, {"replace", "--if-absent", "f.txt", "a", "b"}, "f.txt", "abc\r\n", 2, "", "unknown option '--if-absent' for replace", "abc\r\n"},
        {"AppendUnknownOption", kC, {"append", "--bogus", "f.txt", "a"}, "f.txt", "abc\r\n", 2, "", "unknown option '--bogus' for append", "abc\r\n"},
        {"Version", kC, {"--version"}, "f.txt", "abc\r\n", 0, "tarn-cli 2.0\n", "", "abc\r\n"},
    };
    return all;
}

class CliCaseTest : public CliTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CliCaseTest, StatusOutputAndFile)
{
    const Case& c = GetParam();
    const fs::path file = work_ / c.file;
    if (c.before)
        writeFile(file, *c.before);

    const RunResult r = run(c.locale, c.args);

    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(withoutTimes(r.out), c.out); // a dry run's diff names the file's time
    if (c.errHas && c.errHas->empty()) {
        EXPECT_EQ(r.err, "");
    } else if (c.errHas) {
        EXPECT_NE(r.err.find(*c.errHas), std::string::npos) << "stderr: " << r.err;
    }
    if (c.after)
        EXPECT_EQ(readFile(file), *c.after);
    else
        EXPECT_FALSE(fs::exists(file));
    // Nothing is left behind in the current directory: no work file, no stray file.
    std::set<std::string> expected;
    if (c.after)
        expected.insert(c.file);
    EXPECT_EQ(workListing(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliCaseTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(CliTest, HelpGoesToStdout)
{
    for (const char* locale : {kC, kUtf8}) {
        SCOPED_TRACE(locale);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"append", "--help"}}) {
            const RunResult r = run(locale, args);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out.rfind("Usage:\n  tarn-cli replace [-i] [-E [-U]] [--encoding=E] [--] FILE FIND REPLACE\n", 0), 0u) << r.out;
            EXPECT_EQ(r.err, "");
        }
    }
}

// A stdout that cannot be written does not hide what happened to the file.
TEST_F(CliTest, UnwritableStdoutKeepsTheFilesStatus)
{
    writeFile(work_ / "f.txt", "ab\r\n");
    const RunResult r = run(kUtf8, {"replace", "f.txt", "b", "c"}, "/dev/full");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("cannot write the outcome to standard output"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(work_ / "f.txt"), "ac\r\n");
}

// A dry run's diff is what it makes: a diff that cannot be written whole is a
// failure, in both forms, and the file stays as it was.
TEST_F(CliTest, DryRunWhoseDiffCannotBeWrittenFails)
{
    writeFile(work_ / "f.txt", "ab\r\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"replace", "-n", "f.txt", "b", "c"}, {"replace", "-r", "-n", "b", "c", "f.txt"}}) {
        const RunResult r = run(kUtf8, args, "/dev/full");
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_NE(r.err.find("cannot write the outcome to standard output: No space left on device"), std::string::npos)
            << r.err;
    }
    EXPECT_EQ(readFile(work_ / "f.txt"), "ab\r\n");
}

// A file-size limit (ulimit -f) makes the write of the work file fail: the
// program reports it and exits with 2, not killed by SIGXFSZ, and leaves the
// file and no work file.
TEST_F(CliTest, FileSizeLimitIsAReportedFailure)
{
    std::string bytes;
    while (bytes.size() < (256u << 10))
        bytes += "a line with a match\r\n";
    writeFile(work_ / "f.txt", bytes);
    const RunResult r = run(kUtf8, {"replace", "f.txt", "match", "hit"}, nullptr, [] {
        const struct rlimit limit = {64u << 10, 64u << 10};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(126);
    });
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(utf8FromGbk(textops::messages::kWorkFileFailed)), std::string::npos) << r.err;
    EXPECT_EQ(readFile(work_ / "f.txt"), bytes);
    EXPECT_EQ(workListing(), std::set<std::string>{"f.txt"});
}

// -U holds the whole file in memory: a file over the bound (256 MiB, a
// sparse one here) is refused by name before it is read, and left as it was.
TEST_F(CliTest, MultilineRefusesAFileOverItsBound)
{
    {
        std::ofstream f(work_ / "big.txt", std::ios::binary);
        f << "abc\r\n";
    }
    fs::resize_file(work_ / "big.txt", (std::uintmax_t{256} << 20) + 1);
    const auto before = fs::last_write_time(work_ / "big.txt");
    const RunResult r = run(kUtf8, {"replace", "-EU", "--encoding=gbk", "big.txt", "b", "x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tarn-cli: big.txt: " + utf8FromGbk(textops::messages::kWholeFileTooLarge) + "\n");
    EXPECT_EQ(fs::file_size(work_ / "big.txt"), (std::uintmax_t{256} << 20) + 1);
    EXPECT_EQ(fs::last_write_time(work_ / "big.txt"), before);
    EXPECT_EQ(workListing(), std::set<std::string>{"big.txt"});

    // The bound is on the text matched: a UTF-16 file of 300 MB holds 150
    // MiB of text in UTF-8 (NUL units, sparse on disk), and is searched.
    fs::remove(work_ / "big.txt");
    writeFile(work_ / "u16.txt", std::string("\xFF\xFE" "b\0", 4));
    fs::resize_file(work_ / "u16.txt", 300'000'000);
    const RunResult u = run(kUtf8, {"replace", "-EU", "u16.txt", "zzz", "x"});
    EXPECT_EQ(u.status, 1) << u.err;
    EXPECT_EQ(u.out, "没有找到字符串\n");
}

// Another Tarn holds the file: tarn-cli says on stderr that it waits, and
// goes on once the file is free.
TEST_F(CliTest, WaitingForAnotherTarnIsTold)
{
    writeFile(work_ / "f.txt", "ab\r\n");
    const int held = open((work_ / "f.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const pid_t pid = startCli(work_, root_, kUtf8, {"replace", "f.txt", "b", "c"});
    const std::string notice = utf8FromGbk(textops::messages::kWaitingForFile);
    // Bounded well below the tool's own limit of 30 seconds.
    for (int i = 0; i < 200 && readFile(root_ / "stderr").find(notice) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    close(held);
    const RunResult r = finishCli(pid, root_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1 处被替换.\n");
    EXPECT_EQ(r.err, notice + "\n");
    EXPECT_EQ(readFile(work_ / "f.txt"), "ac\r\n");
}

} // namespace
