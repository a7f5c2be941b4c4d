// File names that hold a line end, a diff's own markers, an escape sequence
// or a carriage return: a dry run's stdout, given to patch, touches only what
// the real run changes, and nothing of a name reaches a terminal raw.

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "batch/QuotedName.h"
#include "tests/cli/CliRunner.h"
#include "tests/textops/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kUtf8[] = "C.UTF-8";

// The names another user could give files in a folder of theirs: one that
// would make patch edit sub/authorized, a colour, a line rewritten.
const std::vector<std::string> kNames = {
    "z\n+++ \"sub\\057authorized\"\n@@ -1,0 +2 @@\n+attacker line",
    "\033[31mred",
    "a\rb",
    "quote\"and\\back",
};

class QuotedNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = folder_.path();
        plant(root_ / "work");
        plant(root_ / "patched");
    }
    static void plant(const fs::path& top)
    {
        fs::create_directories(top / "share");
        fs::create_directories(top / "sub");
        writeFile(top / "sub/authorized", "root line\n");
        for (const std::string& name : kNames)
            writeFile(top / "share" / name, "alpha\n");
    }
    static std::map<std::string, std::string> contentsOf(const fs::path& top)
    {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(top))
            if (e.is_regular_file())
                all[fs::relative(e.path(), top).string()] = readFile(e.path());
        return all;
    }

    // Not entered: each run is started in its own folder (startCli).
    TempFolder folder_{false};
    fs::path root_;
};

TEST(QuotedName, AsGitQuotesAPath)
{
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"\xE4\xB8\xAD\xE6\x96\x87.txt", "\xE4\xB8\xAD\xE6\x96\x87.txt"}, // bytes beyond ASCII stay
        {"a\nb", "\"a\\nb\""},
        {"a\tb\rc", "\"a\\tb\\rc\""},
        {"\033[31m", "\"\\033[31m\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {std::string("\x01\x7F", 2), "\"\\001\\177\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(batch::quotedName(c.name), c.shown) << c.name;
}

// The dry run's stdout holds the diff alone; patch -p0 makes of a copy of the
// folder exactly what the real run makes, and sub/authorized is never touched.
TEST_F(QuotedNamesTest, DryRunGivenToPatchChangesOnlyWhatTheRunChanges)
{
    const fs::path diff = root_ / "p.diff";
    const RunResult dry = runCli(root_ / "work", root_, kUtf8, {"replace", "-r", "-n", "alpha", "OMEGA", "share"},
                                 diff.c_str());
    ASSERT_EQ(dry.status, 0) << dry.err;
    const std::string diffText = readFile(diff);
    EXPECT_EQ(diffText.find("处被替换"), std::string::npos) << diffText;
    EXPECT_EQ(diffText.find("would change"), std::string::npos) << diffText;
    // Each file's outcome and the summary are on stderr, the names quoted.
    EXPECT_NE(dry.err.find("\"share/\\033[31mred\": 1 处被替换.\n"), std::string::npos) << dry.err;
    EXPECT_NE(dry.err.find("4 files would change, 4 replacements\n"), std::string::npos) << dry.err;

    const RunResult real = runCli(root_ / "work", root_, kUtf8, {"replace", "-r", "alpha", "OMEGA", "share"});
    ASSERT_EQ(real.status, 0) << real.err;
    EXPECT_EQ(readFile(root_ / "work/sub/authorized"), "root line\n");

    const std::string check = "cd '" + (root_ / "patched").string() + "' && patch -p0 --dry-run < '" + diff.string() +
                              "' > '" + (root_ / "patch.out").string() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
    // patch names each file it would patch on a line of its own (raw: a
    // name's line end starts a line there too); all four are in share/.
    const std::string checked = readFile(root_ / "patch.out");
    int files = 0;
    for (std::size_t at = 0; (at = checked.find("checking file ", at)) != std::string::npos; at += 14) {
        ++files;
        EXPECT_TRUE(checked.compare(at + 14, 7, "'share/") == 0 || checked.compare(at + 14, 6, "share/") == 0)
            << checked;
    }
    EXPECT_EQ(files, 4) << checked;
    const std::string apply = "cd '" + (root_ / "patched").string() + "' && patch -p0 -s < '" + diff.string() + "'";
    EXPECT_EQ(std::system(apply.c_str()), 0);
    EXPECT_EQ(contentsOf(root_ / "patched"), contentsOf(root_ / "work"));
}

// On a terminal (stdout and stderr a pseudo-terminal in raw mode, so that
// what arrives is what was written): no control character but the line feed
// and the tab that ends a diff header's name,
// in the diff, the outcome lines, the -v lists, the summary and the errors.
TEST_F(QuotedNamesTest, NoControlCharacterReachesATerminal)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0) << std::strerror(errno);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slaveName = ptsname(master);
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);

    std::string shown;
    std::thread reader([&] {
        char buf[4096];
        for (;;) {
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                break; // EIO once every slave descriptor is closed
            shown.append(buf, static_cast<std::size_t>(n));
        }
    });
    // A name that fails too: a file that is no text of the encoding asked for.
    writeFile(root_ / "work/share/bad\033]0;title\a.txt", "alpha \xD6\xD0\n");
    auto onTerminal = [&] {
        dup2(slave, 1);
        dup2(slave, 2);
    };
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"replace", "-r", "-n", "-v", "--color=never", "--encoding=utf-8", "alpha", "OMEGA", "share"},
          std::vector<std::string>{"replace", "-r", "-v", "--encoding=utf-8", "alpha", "OMEGA", "share", "share/nothere\r"}}) {
        const RunResult r = runCli(root_ / "work", root_, kUtf8, args, nullptr, onTerminal);
        EXPECT_EQ(r.status, 2);
    }
    close(slave);
    reader.join();
    close(master);

    ASSERT_NE(shown.find("would change"), std::string::npos) << shown;
    ASSERT_NE(shown.find("\"share/bad\\033]0;title\\a.txt\": "), std::string::npos) << shown;
    ASSERT_NE(shown.find("\"share/nothere\\r\""), std::string::npos) << shown;
    for (char c : shown)
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t') << "control character " << int(c) << " in\n"
                                                                         << shown;
}

} // namespace
