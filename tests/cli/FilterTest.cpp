// tarn-cli as a filter (FILE '-', or none when standard input is no
// terminal): standard input edited in its own encoding, the result on
// standard output byte for byte, the counts and failures on stderr; and the
// many-file form given its files by a list (--files-from, -0).

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/CliRunner.h"
#include "tests/textops/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kUtf8[] = "C.UTF-8";

class FilterTest : public ::testing::Test {
protected:
    // Runs tarn-cli with `input` as its standard input.
    RunResult filter(const std::vector<std::string>& args, const std::string& input)
    {
        const fs::path in = root_ / "stdin";
        writeFile(in, input);
        return runCli(work_, root_, kUtf8, args, nullptr, [in] {
            const int fd = ::open(in.c_str(), O_RDONLY);
            if (fd < 0 || ::dup2(fd, 0) < 0)
                _exit(126);
        });
    }

    TempFolder folder_{false};
    fs::path root_ = folder_.path();
    fs::path work_ = [this] {
        fs::create_directory(root_ / "work");
        return root_ / "work";
    }();
};

TEST_F(FilterTest, StandardInputIsEditedInItsOwnEncoding)
{
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {"no FILE: UTF-8, line ends kept", {"replace", "hello", "你好"}, "hello\r\nHello\nhello", 0,
         "你好\r\nHello\n你好", "2 处被替换.\n"},
        {"FILE '-', case ignored", {"replace", "-i", "-", "hello", "bye"}, "Hello HELLO\n", 0, "bye bye\n",
         "2 处被替换.\n"},
        {"GBK in, GBK out", {"replace", "-", "hello", "中"}, "\xD6\xD0 hello\r\n", 0, "\xD6\xD0 \xD6\xD0\r\n",
         "1 处被替换.\n"},
        {"UTF-16 with its mark", {"replace", "hi", "HI"}, std::string("\xFF\xFEh\0i\0\r\0\n\0", 10), 0,
         std::string("\xFF\xFEH\0I\0\r\0\n\0", 10), "1 处被替换.\n"},
        {"a regular expression", {"replace", "-E", "(\\w+)@(\\w+)", "$2@$1"}, "ann@example\n", 0, "example@ann\n",
         "1 处被替换.\n"},
        {"nothing found: the input as it was", {"replace", "zzz", "y"}, "abc\n", 1, "abc\n", "没有找到字符串\n"},
        {"append", {"append", "-", "line"}, "x\n", 0, "x\nline\n", "追加完成\n"},
        {"a failure: no result", {"replace", "--encoding=utf-8", "a", "b"}, "a \xD6\xD0\n", 2, "",
         "文件的内容不是有效的 UTF-8 文本。文件没有改动。\n"},
        {"-n does not go with a filter", {"replace", "-n", "-", "a", "b"}, "a\n", 2, "",
         "tarn-cli: a filter (FILE '-', or none) writes its result to standard output: -n does not go with it\n"
         "Try 'tarn-cli --help' for more information.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = filter(c.args, c.input);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        // Nothing left behind in the current folder.
        EXPECT_TRUE(fs::is_empty(work_));
    }
}

// A file named "-" is ./- (as for every tool that takes '-' for standard input).
TEST_F(FilterTest, AFileNamedDashIsDotSlashDash)
{
    writeFile(work_ / "-", "hello\n");
    const RunResult r = filter({"replace", "./-", "hello", "bye"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1 处被替换.\n");
    EXPECT_EQ(readFile(work_ / "-"), "bye\n");
}

// The files another tool chose, NUL-separated or one a line: exactly those.
TEST_F(FilterTest, FilesFromAList)
{
    for (const char* name : {"a.txt", "b c.txt", "n\nl.txt", "left.txt"})
        writeFile(work_ / name, "alpha\n");
    RunResult r = filter({"replace", "-r", "--files-from=-", "-0", "alpha", "OMEGA"},
                         std::string("a.txt\0b c.txt\0n\nl.txt\0", 21));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a.txt: 1 处被替换.\nb c.txt: 1 处被替换.\n\"n\\nl.txt\": 1 处被替换.\n3 files changed, 3 replacements\n");
    EXPECT_EQ(readFile(work_ / "left.txt"), "alpha\n");
    writeFile(root_ / "list", "left.txt\n\n");
    r = filter({"replace", "-r", "--files-from", (root_ / "list").string(), "alpha", "beta"}, "");
    EXPECT_EQ(r.out, "left.txt: 1 处被替换.\n1 file changed, 1 replacement\n");
    r = filter({"replace", "-r", "--files-from=-", "alpha", "beta", "a.txt"}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no PATH operand goes with it"), std::string::npos) << r.err;
}

// Globs that ignore letter case, on request.
TEST_F(FilterTest, GlobsCaseInsensitiveOnRequest)
{
    writeFile(work_ / "A.TXT", "alpha\n");
    writeFile(work_ / "b.txt", "alpha\n");
    RunResult r = filter({"replace", "-r", "-n", "--include=*.txt", "alpha", "x"}, "");
    EXPECT_NE(r.err.find("1 file would change"), std::string::npos) << r.err;
    r = filter({"replace", "-r", "-n", "--glob-case-insensitive", "--include=*.txt", "alpha", "x"}, "");
    EXPECT_NE(r.err.find("2 files would change"), std::string::npos) << r.err;
}

} // namespace
