// The many-file form (tarn-cli replace -r / append -r) on real folder trees:
// what is taken and what is skipped, the output in path order, the summary,
// the exit status, a dry run that changes nothing, backups.

#include <sys/resource.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/CliRunner.h"
#include "tests/textops/TempFolder.h"
#include "textops/Messages.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kUtf8[] = "C.UTF-8";

// A tree of every kind of entry the walk meets.
const std::map<std::string, std::string> kTree = {
    {"a.txt", "hello\r\n"},
    {"b.md", "hello\n"},
    {"sub/c.txt", "say hello\r\n"},
    {"sub/deep/d.txt", "no match\r\n"},
    {"utf8.txt", "hello \xE4\xB8\xAD\n"},
    {".hidden.txt", "hello\r\n"},
    {".hdir/e.txt", "hello\r\n"},
    {"bin.dat", std::string("hel\0lo hello", 12)},
    // UTF-16 files are edited, not skipped: little-endian with a mark, big-endian without one.
    {"u16.txt", std::string("\xFF\xFEh\0e\0l\0l\0o\0\r\0\n\0", 16)},
    {"u16be.txt", std::string("\0h\0e\0l\0l\0o\0\n", 12)},
};

const std::string kU16Bye("\xFF\xFE" "b\0y\0e\0\r\0\n\0", 12);
const std::string kU16BeBye("\0b\0y\0e\0\n", 8);
const char kU16Lines[] = "tree/u16.txt: 1 处被替换.\ntree/u16be.txt: 1 处被替换.\n";

const char kDefaultSkips[] = "skipped: 2 hidden, 1 symbolic link, 1 special, 1 binary";

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = folder_.path();
        work_ = root_ / "work";
        tree_ = work_ / "tree";
        for (const auto& [name, bytes] : kTree) {
            fs::create_directories((tree_ / name).parent_path());
            writeFile(tree_ / name, bytes);
        }
        fs::create_symlink("a.txt", tree_ / "link.txt");
        ASSERT_EQ(mkfifo((tree_ / "fifo").c_str(), 0644), 0);
    }
    RunResult run(const std::vector<std::string>& args, const fs::path& cwd = {})
    {
        return runCli(cwd.empty() ? work_ : cwd, root_, kUtf8, args);
    }
    // Every file of the tree with its bytes, links as "-> target".
    std::map<std::string, std::string> contents() const
    {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(tree_)) {
            const std::string rel = fs::relative(e.path(), tree_).string();
            if (e.is_symlink())
                all[rel] = "-> " + fs::read_symlink(e.path()).string();
            else if (e.is_regular_file())
                all[rel] = readFile(e.path());
        }
        return all;
    }
    // Bytes, modification and status-change times of every entry, and the folders' entries.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(tree_)) {
            struct stat st {};
            EXPECT_EQ(lstat(e.path().c_str(), &st), 0);
            const std::string times = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                                      std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
            all[e.path().string()] = times + (e.is_regular_file() && !e.is_symlink() ? " " + readFile(e.path()) : "");
        }
        for (const auto& e : fs::directory_iterator(work_))
            all["work entry " + e.path().filename().string()] = "";
        return all;
    }

    // Not entered: each run is started in its own folder (startCli).
    TempFolder folder_{false};
    fs::path root_;
    fs::path work_;
    fs::path tree_;
};

struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;
    // Files whose bytes change (the rest stay as they were).
    std::map<std::string, std::string> changed;
    std::string errHas = "";
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"Recursion with the default skips", {"replace", "-r", "hello", "bye", "tree"}, 0,
         "tree/a.txt: 1 处被替换.\ntree/b.md: 1 处被替换.\ntree/sub/c.txt: 1 处被替换.\n" + std::string(kU16Lines) + "tree/utf8.txt: 1 处被替换.\n"
         "6 files changed, 6 replacements; 1 without a match; " + std::string(kDefaultSkips) + "\n",
         {{"a.txt", "bye\r\n"}, {"b.md", "bye\n"}, {"sub/c.txt", "say bye\r\n"}, {"utf8.txt", "bye \xE4\xB8\xAD\n"}, {"u16.txt", kU16Bye}, {"u16be.txt", kU16BeBye}}},
        {"Globs", {"replace", "-r", "--include=*.txt", "--exclude", "deep", "hello", "bye", "tree"}, 0,
         "tree/a.txt: 1 处被替换.\ntree/sub/c.txt: 1 处被替换.\n" + std::string(kU16Lines) + "tree/utf8.txt: 1 处被替换.\n"
         "5 files changed, 5 replacements; skipped: 2 hidden, 1 symbolic link\n",
         {{"a.txt", "bye\r\n"}, {"sub/c.txt", "say bye\r\n"}, {"utf8.txt", "bye \xE4\xB8\xAD\n"}, {"u16.txt", kU16Bye}, {"u16be.txt", kU16BeBye}}},
        {"A glob with a slash is matched against the path", {"replace", "-r", "--exclude=sub/*.txt", "--include=*.txt", "hello", "bye", "tree"}, 0,
         "tree/a.txt: 1 处被替换.\n" + std::string(kU16Lines) + "tree/utf8.txt: 1 处被替换.\n"
         "4 files changed, 4 replacements; 1 without a match; skipped: 2 hidden, 1 symbolic link\n",
         {{"a.txt", "bye\r\n"}, {"utf8.txt", "bye \xE4\xB8\xAD\n"}, {"u16.txt", kU16Bye}, {"u16be.txt", kU16BeBye}}},
        {"Hidden files", {"replace", "-r", "--hidden", "--include=*.txt", "hello", "bye", "tree"}, 0,
         "tree/.hdir/e.txt: 1 处被替换.\ntree/.hidden.txt: 1 处被替换.\ntree/a.txt: 1 处被替换.\ntree/sub/c.txt: 1 处被替换.\n" +
         std::string(kU16Lines) + "tree/utf8.txt: 1 处被替换.\n7 files changed, 7 replacements; 1 without a match; skipped: 1 symbolic link\n",
         {{".hdir/e.txt", "bye\r\n"}, {".hidden.txt", "bye\r\n"}, {"a.txt", "bye\r\n"}, {"sub/c.txt", "say bye\r\n"}, {"utf8.txt", "bye \xE4\xB8\xAD\n"}, {"u16.txt", kU16Bye}, {"u16be.txt", kU16BeBye}}},
        {"Links followed on request: the target is edited once, the link is the same file",
         {"replace", "-r", "-L", "--include=*.txt", "hello", "bye", "tree"}, 0,
         "tree/a.txt: 1 处被替换.\ntree/sub/c.txt: 1 处被替换.\n" + std::string(kU16Lines) + "tree/utf8.txt: 1 处被替换.\n"
         "5 files changed, 5 replacements; 1 without a match; skipped: 2 hidden, 1 already handled\n",
         {{"a.txt", "bye\r\n"}, {"sub/c.txt", "say bye\r\n"}, {"utf8.txt", "bye \xE4\xB8\xAD\n"}, {"u16.txt", kU16Bye}, {"u16be.txt", kU16BeBye}}},
        // A file is one operation a run, however many paths lead to it: its
        // backup holds what it was before the run.
        {"The same file by three paths is edited once",
         {"replace", "-r", "-v", "--backup", "hello", "hello!", "tree/sub", "tree/sub/c.txt", "./tree/sub/c.txt"}, 0,
         "tree/sub/c.txt: 1 处被替换.\ntree/sub/deep/d.txt: 没有找到字符串\ntree/sub/c.txt: skipped (already handled)\n"
         "./tree/sub/c.txt: skipped (already handled)\n"
         "1 file changed, 1 replacement; 1 without a match; skipped: 2 already handled\n",
         {{"sub/c.txt", "say hello!\r\n"}, {"sub/c.txt~", "say hello\r\n"}}},
        {"Binary files as text", {"replace", "-r", "-a", "--include=*.dat", "hello", "bye", "tree"}, 0,
         "tree/bin.dat: 1 处被替换.\n1 file changed, 1 replacement; skipped: 1 hidden\n",
         {{"bin.dat", std::string("hel\0lo bye", 10)}}},
        {"Paths named are taken: a link followed, a hidden file, never a binary one",
         {"replace", "-r", "hello", "bye", "tree/link.txt", "tree/.hidden.txt", "tree/bin.dat"}, 0,
         "tree/link.txt: 1 处被替换.\ntree/.hidden.txt: 1 处被替换.\n2 files changed, 2 replacements; skipped: 1 binary\n",
         {{"a.txt", "bye\r\n"}, {".hidden.txt", "bye\r\n"}}},
        {"A path that is not there fails, the others are done", {"replace", "-r", "hello", "bye", "tree/a.txt", "tree/nothere", "tree/b.md"}, 2,
         "tree/a.txt: 1 处被替换.\ntree/b.md: 1 处被替换.\n2 files changed, 2 replacements; 1 failed: tree/nothere\n",
         {{"a.txt", "bye\r\n"}, {"b.md", "bye\n"}}, "tarn-cli: tree/nothere: 没有这个文件或文件夹\n"},
        {"A file that fails among many: exit 2, the rest done", {"replace", "-r", "--encoding=utf-8", "--include=*.txt", "hello", "bye", "tree", "other/gbk.txt"}, 2,
         "tree/a.txt: 1 处被替换.\ntree/sub/c.txt: 1 处被替换.\ntree/utf8.txt: 1 处被替换.\n"
         "3 files changed, 3 replacements; 1 without a match; skipped: 2 hidden, 1 symbolic link, 2 UTF-16; 1 failed: other/gbk.txt\n",
         {{"a.txt", "bye\r\n"}, {"sub/c.txt", "say bye\r\n"}, {"utf8.txt", "bye \xE4\xB8\xAD\n"}}, "tarn-cli: other/gbk.txt: 文件的内容不是有效的 UTF-8 文本。"},
        {"A replacement that holds its search text, in one pass", {"replace", "-r", "hello", "hello, world", "tree/sub"}, 0,
         "tree/sub/c.txt: 1 处被替换.\n1 file changed, 1 replacement; 1 without a match\n", {{"sub/c.txt", "say hello, world\r\n"}}},
        // "lo" by "oollll": each splice leaves an 'l' before the replacement's
        // "oo", for ever. The refusal is told alone, no "没有找到字符串".
        {"A replacement that never ends: its message alone", {"replace", "-r", "lo", "oollll", "tree/a.txt", "tree/sub/deep"}, 2,
         "0 files changed, 0 replacements; 1 without a match; 1 failed: tree/a.txt\n", {},
         "tarn-cli: tree/a.txt: " + utf8FromGbk(textops::messages::kNeverEnds)},
        {"Nothing found", {"replace", "-r", "zzz", "y", "tree"}, 1,
         "0 files changed, 0 replacements; 7 without a match; " + std::string(kDefaultSkips) + "\n", {}},
        {"Verbose names what is left alone", {"replace", "-r", "-v", "--exclude=.hdir", "hello", "bye", "tree"}, 0,
         "tree/.hidden.txt: skipped (hidden)\ntree/a.txt: 1 处被替换.\ntree/b.md: 1 处被替换.\ntree/bin.dat: skipped (binary)\n"
         "tree/fifo: skipped (special)\ntree/link.txt: skipped (symbolic link)\ntree/sub/c.txt: 1 处被替换.\n"
         "tree/sub/deep/d.txt: 没有找到字符串\n" + std::string(kU16Lines) + "tree/utf8.txt: 1 处被替换.\n"
         "6 files changed, 6 replacements; 1 without a match; skipped: 1 hidden, 1 symbolic link, 1 special, 1 binary\n",
         {{"a.txt", "bye\r\n"}, {"b.md", "bye\n"}, {"sub/c.txt", "say bye\r\n"}, {"utf8.txt", "bye \xE4\xB8\xAD\n"}, {"u16.txt", kU16Bye}, {"u16be.txt", kU16BeBye}}},
        {"Append to many files, only where absent", {"append", "-r", "--if-absent", "say hello", "tree/sub", "tree/a.txt"}, 0,
         "tree/sub/deep/d.txt: 追加完成\ntree/a.txt: 追加完成\n2 files appended to; 1 had the line already\n",
         {{"sub/deep/d.txt", "no match\r\nsay hello\r\n"}, {"a.txt", "hello\r\nsay hello\r\n"}}},
        {"Options after the texts and the paths", {"replace", "hello", "bye", "tree/sub", "-r", "--include=*.txt"}, 0,
         "tree/sub/c.txt: 1 处被替换.\n1 file changed, 1 replacement; 1 without a match\n", {{"sub/c.txt", "say bye\r\n"}}},
        {"A path after -- that looks like an option", {"replace", "-r", "hello", "bye", "tree/a.txt", "--", "--dry-run"}, 2,
         "tree/a.txt: 1 处被替换.\n1 file changed, 1 replacement; 1 failed: --dry-run\n", {{"a.txt", "bye\r\n"}},
         "tarn-cli: --dry-run: 没有这个文件或文件夹\n"},
        {"A regular expression in every file", {"replace", "-r", "-E", "--include=*.txt", R"((\w+) (中|hello))", "$2 $1", "tree"}, 0,
         "tree/sub/c.txt: 1 处被替换.\ntree/utf8.txt: 1 处被替换.\n"
         "2 files changed, 2 replacements; 4 without a match; skipped: 2 hidden, 1 symbolic link\n",
         {{"sub/c.txt", "hello say\r\n"}, {"utf8.txt", "\xE4\xB8\xAD hello\n"}}},
        {"A pattern that cannot be used touches no file", {"replace", "-r", "-E", "hel(lo", "bye", "tree"}, 2, "", {},
         "FIND is not a regular expression that can be used: missing closing parenthesis"},
        {"Usage: a many-file option without -r", {"replace", "--include=*.txt", "a", "b", "c"}, 2, "", {},
         "tarn-cli: --include=*.txt is for the many-file form (-r)\n"},
        {"Usage: -r without its texts", {"replace", "-r", "a"}, 2, "", {},
         "tarn-cli: replace -r takes 2 texts and then paths, 1 operand given\n"},
        {"Usage: a file-name pattern with an open bracket", {"replace", "-r", "--include=[*.py", "a", "b"}, 2, "", {},
         "tarn-cli: --include '[*.py' is not a file-name pattern: '[' at character 1 has no closing ']' (\\[ stands for a '[' itself)\n"},
        {"Usage: a file-name pattern left out that ends in a backslash", {"replace", "-r", "--exclude", "x\\", "a", "b"}, 2, "", {},
         "tarn-cli: --exclude \"x\\\\\" is not a file-name pattern: it ends with a lone '\\' (\\[ stands for a '[' itself)\n"},
        {"Usage: a backup suffix that names a folder", {"replace", "-r", "--backup=/x", "a", "b"}, 2, "", {},
         "tarn-cli: --backup takes a suffix without '/', not '/x'\n"},
    };
    return all;
}

class BatchCaseTest : public BatchTest, public ::testing::WithParamInterface<Case> {};

TEST_P(BatchCaseTest, OutputStatusAndFiles)
{
    const Case& c = GetParam();
    fs::create_directory(work_ / "other");
    writeFile(work_ / "other/gbk.txt", "hello \xD6\xD0\r\n");
    std::map<std::string, std::string> expected = contents();
    for (const auto& [name, bytes] : c.changed)
        expected[name] = bytes;

    const RunResult r = run(c.args);

    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    if (c.errHas.empty())
        EXPECT_EQ(r.err, "");
    else
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    EXPECT_EQ(contents(), expected);
    // No work file or other leftover anywhere.
    EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator{}), 2);
    EXPECT_EQ(readFile(work_ / "other/gbk.txt"), "hello \xD6\xD0\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchCaseTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

// Two names of one file (a hard link): one append, and one hunk in a dry run;
// a replace gives each name a file of its own, so both are edited, once each.
TEST_F(BatchTest, HardLinkedNamesAreOneFile)
{
    ASSERT_EQ(::link((tree_ / "a.txt").c_str(), (tree_ / "a2.txt").c_str()), 0);
    const RunResult dry = run({"append", "-r", "-n", "more", "tree/a.txt", "tree/a2.txt"});
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(withoutTimes(dry.out), "--- tree/a.txt\n+++ tree/a.txt\n@@ -1 +1,2 @@\n hello\r\n+more\r\n");
    const RunResult r = run({"append", "-r", "more", "tree/a.txt", "tree/a2.txt"});
    EXPECT_EQ(r.out, "tree/a.txt: 追加完成\n1 file appended to; skipped: 1 already handled\n");
    EXPECT_EQ(readFile(tree_ / "a2.txt"), "hello\r\nmore\r\n");

    const RunResult replaced = run({"replace", "-r", "--match-case", "more", "more!", "tree/a.txt", "tree/a2.txt"});
    EXPECT_EQ(replaced.out, "tree/a.txt: 1 处被替换.\ntree/a2.txt: 1 处被替换.\n2 files changed, 2 replacements\n");
    EXPECT_EQ(readFile(tree_ / "a.txt"), "hello\r\nmore!\r\n");
    EXPECT_EQ(readFile(tree_ / "a2.txt"), "hello\r\nmore!\r\n");
}

// A low `ulimit -n` with many workers asked: the run takes as many workers
// as its descriptors allow and completes. Below what even one worker needs,
// each file that meets the limit, wherever (looking at the file, the
// engine's opens, loading a conversion), fails with the message that says
// so, never as unreadable or read-only; every file is old or new.
TEST_F(BatchTest, OutOfFileDescriptorsIsToldAsSuch)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized tarn-cli needs descriptors for its own checks (it probes memory through a pipe)";
#endif
    const std::string message = utf8FromGbk(textops::messages::kTooManyOpenFiles);
    auto fewDescriptors = [](rlim_t limit) {
        return [limit] {
            ::close_range(3, ~0U, 0); // only stdin, stdout and stderr come along
            const struct rlimit rl = {limit, limit};
            ::setrlimit(RLIMIT_NOFILE, &rl);
        };
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string changed; // a file's bytes when it was done
    };
    const Case cases[] = {
        {"replace", {"replace", "-r", "--no-ignore", "-j16", "hello", "bye"}, "bye\r\n"},
        {"append", {"append", "-r", "--no-ignore", "-j16", "line"}, "hello\r\nline\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        for (int i = 0; i < 40; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            writeFile(work_ / name, "hello\r\n");
            args.push_back(name);
        }
        const RunResult r = runCli(work_, root_, kUtf8, args, nullptr, fewDescriptors(5));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out.find("unreadable"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("failed: "), std::string::npos) << r.out;
        std::size_t failed = 0;
        for (std::size_t at = 0; at < r.err.size();) {
            const std::size_t end = r.err.find('\n', at);
            const std::string line = r.err.substr(at, end - at);
            const std::string tail = ": " + message;
            EXPECT_TRUE(line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                << line;
            ++failed;
            at = end == std::string::npos ? r.err.size() : end + 1;
        }
        EXPECT_GT(failed, 0u);
        for (int i = 0; i < 40; ++i) {
            const std::string bytes = readFile(work_ / ("f" + std::to_string(i) + ".txt"));
            EXPECT_TRUE(bytes == "hello\r\n" || bytes == c.changed) << i << ": " << bytes;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator{}), 41);
    }

    // 40 descriptors, 16 workers asked, 600 files in 30 folders, with backups: all done.
    std::vector<std::string> args = {"replace", "-r", "-j16", "--backup", "hello", "bye", "many"};
    for (int d = 0; d < 30; ++d) {
        fs::create_directories(work_ / "many" / std::to_string(d));
        for (int f = 0; f < 20; ++f)
            writeFile(work_ / "many" / std::to_string(d) / (std::to_string(f) + ".txt"), "hello\r\n");
    }
    const RunResult low = runCli(work_, root_, kUtf8, args, nullptr, fewDescriptors(40));
    EXPECT_EQ(low.status, 0) << low.err;
    EXPECT_EQ(low.err, "");
    EXPECT_NE(low.out.find("\n600 files changed, 600 replacements\n"), std::string::npos) << low.out;

    // One descriptor to spare: the file's folder takes it. Two: loading the
    // conversion of the texts into the file's encoding needs one more.
    for (const rlim_t limit : {4, 5}) {
        SCOPED_TRACE("one file, a limit of " + std::to_string(limit));
        writeFile(work_ / "one.txt", "hello\r\n");
        const RunResult r = runCli(work_, root_, kUtf8, {"replace", "one.txt", "hello", "bye"}, nullptr, fewDescriptors(limit));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, message + "\n");
        EXPECT_EQ(r.out, ""); // the failure alone
        EXPECT_EQ(readFile(work_ / "one.txt"), "hello\r\n");
    }
}

// A run that finds nothing makes nothing: no work file, and the folders'
// modification times stay. So a file or folder that may not be written, where
// nothing matches, is simply not found (exit 1) in both forms, with no
// failure told; with a match it still fails.
TEST_F(BatchTest, NothingFoundMakesNothing)
{
    const uid_t nobody = 65534;
    const bool root = ::geteuid() == 0;
    // As root, modes bind no one: the runs are made as the user nobody.
    auto asUser = [&] {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            _exit(126);
    };
    fs::create_directories(tree_ / "ro");
    fs::create_directories(tree_ / "w");
    writeFile(tree_ / "ro/f.txt", "hello\r\n");
    writeFile(tree_ / "w/ro.txt", "hello\r\n");
    ASSERT_EQ(::chmod((tree_ / "w/ro.txt").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((tree_ / "ro").c_str(), 0555), 0);
    for (const fs::path& p : {root_, work_, tree_, tree_ / "w"}) {
        if (root) {
            ASSERT_EQ(::chown(p.c_str(), nobody, nobody), 0);
        }
    }
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;
        bool failureTold;
    };
    const std::string notFound = "没有找到字符串\n";
    const Case cases[] = {
        {"one file, read-only folder", {"replace", "tree/ro/f.txt", "zzz", "y"}, 1, notFound, false},
        {"one file, read-only file", {"replace", "tree/w/ro.txt", "zzz", "y"}, 1, notFound, false},
        {"many files, read-only file and folder", {"replace", "-r", "zzz", "y", "tree/ro", "tree/w"}, 1,
         "0 files changed, 0 replacements; 2 without a match\n", false},
        {"a whole tree", {"replace", "-r", "zzz", "y", "tree"}, 1,
         "0 files changed, 0 replacements; 9 without a match; " + std::string(kDefaultSkips) + "\n", false},
        // Found, and failed: the failure alone is told.
        {"one file with a match, read-only folder", {"replace", "tree/ro/f.txt", "hello", "y"}, 2, "", true},
        {"one file with a match, read-only file", {"replace", "tree/w/ro.txt", "hello", "y"}, 2, "", true},
        {"many files with a match", {"replace", "-r", "hello", "y", "tree/ro", "tree/w"}, 2,
         "0 files changed, 0 replacements; 2 failed: tree/ro/f.txt, tree/w/ro.txt\n", true},
    };
    // The user must be able to run the program, wherever the build lies.
    const std::string program = reachableCliCopy(root_).string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = snapshot();
        struct stat cwdBefore {};
        ASSERT_EQ(::stat(work_.c_str(), &cwdBefore), 0);
        const RunResult r = runCli(work_, root_, kUtf8, c.args, nullptr, asUser, program.c_str());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(!r.err.empty(), c.failureTold) << r.err;
        if (c.failureTold)
            continue; // a work file was made and removed again: the folders' times moved
        EXPECT_EQ(snapshot(), before);
        struct stat cwdAfter {};
        ASSERT_EQ(::stat(work_.c_str(), &cwdAfter), 0);
        EXPECT_EQ(cwdAfter.st_mtim.tv_nsec, cwdBefore.st_mtim.tv_nsec);
        EXPECT_EQ(cwdAfter.st_mtim.tv_sec, cwdBefore.st_mtim.tv_sec);
    }
    ::chmod((tree_ / "ro").c_str(), 0755); // so that the tree can be removed

    // A file named that cannot be read is no file passed over: the run fails, with why.
    writeFile(tree_ / "w/noread.txt", "hello\r\n");
    ASSERT_EQ(::chmod((tree_ / "w/noread.txt").c_str(), root ? 0600 : 0200), 0);
    const RunResult r = runCli(work_, root_, kUtf8, {"replace", "-r", "hello", "y", "tree/w/noread.txt"}, nullptr,
                               asUser, program.c_str());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "0 files changed, 0 replacements; 1 failed: tree/w/noread.txt\n");
    EXPECT_EQ(r.err, "tarn-cli: tree/w/noread.txt: 没有权限\n");
}

// With no path the current folder is walked, its entries named as they are.
TEST_F(BatchTest, CurrentFolderByDefault)
{
    const RunResult r = run({"replace", "-r", "--include=*.md", "hello", "bye"}, tree_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "b.md: 1 处被替换.\n1 file changed, 1 replacement; skipped: 1 hidden\n");
}

// A dry run changes no byte, time or folder and counts as the real run does;
// its diff is in the terminal's character set, coloured only when asked.
TEST_F(BatchTest, DryRunChangesNothingAndCountsAsTheRealRun)
{
    writeFile(tree_ / "sub/gbk.txt", "x\r\nhello \xD6\xD0\r\nhello\r\n");
    const auto before = snapshot();
    const RunResult dry = run({"replace", "-r", "-n", "--include=*.txt", "hello", "bye", "tree"});
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(dry.status, 0);
    // Not to a terminal: the file's own bytes, for a patch program, and
    // nothing else; each file's outcome and the summary go to stderr.
    EXPECT_NE(withoutTimes(dry.out).find("--- tree/sub/gbk.txt\n+++ tree/sub/gbk.txt\n@@ -1,3 +1,3 @@\n x\r\n"
                                         "-hello \xD6\xD0\r\n-hello\r\n+bye \xD6\xD0\r\n+bye\r\n"
                                         "--- "),
              std::string::npos)
        << dry.out;
    EXPECT_EQ(dry.out.find("处被替换"), std::string::npos) << dry.out;
    EXPECT_NE(dry.err.find("tree/sub/gbk.txt: 2 处被替换.\n"), std::string::npos) << dry.err;
    EXPECT_EQ(dry.out.find('\033'), std::string::npos);
    const std::string dryLine = dry.err.substr(dry.err.rfind("\n", dry.err.size() - 2) + 1);
    EXPECT_EQ(dryLine, "6 files would change, 7 replacements; 1 without a match; skipped: 2 hidden, 1 symbolic link\n");

    const RunResult colored = run({"replace", "-r", "-n", "--color=always", "hello", "bye", "tree/a.txt"});
    EXPECT_NE(colored.out.find("\033[31m-hello\033[0m\n\033[32m+bye\033[0m\n"), std::string::npos) << colored.out;
    EXPECT_EQ(snapshot(), before);

    const RunResult real = run({"replace", "-r", "--include=*.txt", "hello", "bye", "tree"});
    EXPECT_EQ(real.out.substr(real.out.rfind("\n", real.out.size() - 2) + 1),
              "6 files changed, 7 replacements; 1 without a match; skipped: 2 hidden, 1 symbolic link\n");
}

// The one-file form shows the diff before its closing text, and changes nothing.
TEST_F(BatchTest, OneFileDryRun)
{
    const auto before = snapshot();
    const RunResult r = run({"replace", "--dry-run", "--encoding=utf-8", "tree/b.md", "hello", "bye"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(withoutTimes(r.out), "--- tree/b.md\n+++ tree/b.md\n@@ -1 +1 @@\n-hello\n+bye\n");
    EXPECT_EQ(r.err, "1 处被替换.\n"); // stdout is no terminal: it holds the diff alone
    // The header's name ends with a tab and the file's time, as GNU diff writes it.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')).find("--- tree/b.md\t"), 0u) << r.out;
    const RunResult a = run({"append", "-n", "--encoding=utf-8", "tree/a.txt", "more"});
    EXPECT_EQ(withoutTimes(a.out), "--- tree/a.txt\n+++ tree/a.txt\n@@ -1 +1,2 @@\n hello\r\n+more\r\n");
    EXPECT_EQ(a.err, "追加完成\n");
    // A file that fails shows no diff, only its failure.
    writeFile(tree_ / "bad.txt", "hello \xD6\xD0\r\n");
    const RunResult bad = run({"replace", "-n", "--encoding=utf-8", "tree/bad.txt", "hello", "bye"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out.find("---"), std::string::npos) << bad.out;
    std::filesystem::remove(tree_ / "bad.txt");
    // A UTF-16 file's diff is of its text (its mark included, as in a UTF-8
    // file), in the terminal's character set.
    const RunResult u = run({"replace", "-n", "tree/u16.txt", "hello", "你好"});
    EXPECT_EQ(withoutTimes(u.out), "--- tree/u16.txt\n+++ tree/u16.txt\n@@ -1 +1 @@\n-\uFEFFhello\r\n+\uFEFF你好\r\n");
    const RunResult ua = run({"append", "-n", "tree/u16be.txt", "更多"});
    EXPECT_EQ(withoutTimes(ua.out), "--- tree/u16be.txt\n+++ tree/u16be.txt\n@@ -1 +1,2 @@\n hello\n+更多\n");
    EXPECT_EQ(snapshot(), before);
}

// -n and --dry-run wherever they stand before "--": nothing changes on disk.
TEST_F(BatchTest, DryRunAfterTheOperandsChangesNothing)
{
    const struct {
        std::vector<std::string> args;
        const char* shows; // a line of the diff
    } cases[] = {
        {{"replace", "-r", "hello", "bye", "tree", "--dry-run"}, "+say bye"},
        {{"replace", "hello", "-n", "bye", "tree", "-r"}, "+say bye"},
        {{"append", "-r", "more", "tree/sub", "-n"}, "+more"},
        {{"replace", "tree/sub/c.txt", "hello", "bye", "--dry-run"}, "+say bye"},
        {{"append", "tree/a.txt", "-n", "more"}, "+more"},
    };
    const auto before = snapshot();
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& arg : c.args)
            line += arg + " ";
        SCOPED_TRACE(line);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.shows), std::string::npos) << r.out;
        EXPECT_EQ(snapshot(), before);
    }
}

// A dry run's output, given to patch -p0 and to git apply -p0 over copies of
// the tree, makes exactly the bytes that the real run makes: CR LF and LF
// files, a lone CR, a last line without a line end, a GBK file, names with a
// space, a tab and a line end.
TEST_F(BatchTest, DryRunAppliedByPatchGivesTheRealRunsBytes)
{
    std::string many;
    for (int k = 0; k < 40; ++k)
        many += k % 9 == 0 ? "a hello line\r\n" : "line " + std::to_string(k) + "\r\n";
    const std::map<std::string, std::string> files = {
        {"crlf.txt", many},
        {"lf.txt", "hello\nx\ny\nz\nw\nv\nu\nt\nhello\n"},
        {"with space.txt", "say hello\r\n"},
        {"tab\tname.txt", "hello\n"},
        {"line\nend.txt", "x\r\nhello"},
        {"lone cr.txt", "a\rhello\rb\n\xE4\xB8\xAD\n"},
        {"sub/gbk.txt", "\xD6\xD0 hello\r\nhello\n"},
        {"sub/none.txt", "nothing\n"},
    };
    auto plant = [&](const fs::path& top) {
        for (const auto& [name, bytes] : files) {
            fs::create_directories((top / "ptree" / name).parent_path());
            writeFile(top / "ptree" / name, bytes);
        }
    };
    auto contentsOf = [](const fs::path& top) {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(top / "ptree"))
            if (e.is_regular_file())
                all[fs::relative(e.path(), top).string()] = readFile(e.path());
        return all;
    };
    plant(work_);
    plant(root_ / "patched");
    plant(root_ / "gitapplied");
    const fs::path diff = root_ / "dry.diff";
    const RunResult dry = runCli(work_, root_, kUtf8, {"replace", "-r", "-n", "hello", "bye", "ptree"}, diff.c_str());
    ASSERT_EQ(dry.status, 0) << dry.err;
    const RunResult real = run({"replace", "-r", "hello", "bye", "ptree"});
    ASSERT_EQ(real.status, 0) << real.err;
    const auto expected = contentsOf(work_);
    ASSERT_NE(expected, contentsOf(root_ / "patched"));

    EXPECT_EQ(std::system(("cd " + (root_ / "patched").string() + " && patch -p0 -s < " + diff.string()).c_str()), 0);
    EXPECT_EQ(contentsOf(root_ / "patched"), expected);
    if (std::system("git --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "git is not installed (scripts/install-deps.sh installs it)";
    EXPECT_EQ(std::system(("cd " + (root_ / "gitapplied").string() + " && git apply -p0 --whitespace=nowarn " +
                           diff.string()).c_str()), 0);
    EXPECT_EQ(contentsOf(root_ / "gitapplied"), expected);
}

// Backups beside each rewritten file; a second run leaves them alone.
TEST_F(BatchTest, Backups)
{
    RunResult r = run({"replace", "-r", "--backup", "--include=*.txt", "hello", "bye", "tree"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(tree_ / "a.txt~"), "hello\r\n");
    EXPECT_EQ(readFile(tree_ / "sub/c.txt~"), "say hello\r\n");
    EXPECT_FALSE(fs::exists(tree_ / "sub/deep/d.txt~")); // nothing replaced, no backup
    EXPECT_EQ(readFile(tree_ / "u16.txt~"), kTree.at("u16.txt")); // a UTF-16 file's backup holds its old bytes
    r = run({"replace", "-r", "--backup", "--include=*", "bye", "ciao", "tree"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("skipped: 5 backup, 2 hidden"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(tree_ / "a.txt~"), "bye\r\n");
    r = run({"replace", "-r", "--backup=.orig", "ciao", "hi", "tree/a.txt"});
    EXPECT_EQ(readFile(tree_ / "a.txt.orig"), "ciao\r\n");
}

// A file whose matching reaches a bound is named and left as it was; the
// others are done. A dry run of a multi-line edit counts as the real run.
TEST_F(BatchTest, RegexBoundsAndDryRun)
{
    const std::string longLine = std::string(3000, 'a') + "b\r\n";
    writeFile(tree_ / "sub/long.txt", longLine);
    RunResult r = run({"replace", "-r", "-E", "-j2", "--include=*.txt", "(a+)+$|hello", "bye", "tree"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tarn-cli: tree/sub/long.txt: " + utf8FromGbk(textops::messages::kRegexLimit) + "\n");
    EXPECT_EQ(r.out, "tree/a.txt: 1 处被替换.\ntree/sub/c.txt: 1 处被替换.\n" + std::string(kU16Lines) +
                         "tree/utf8.txt: 1 处被替换.\n"
                         "5 files changed, 5 replacements; 1 without a match; skipped: 2 hidden, 1 symbolic link; "
                         "1 failed: tree/sub/long.txt\n");
    EXPECT_EQ(readFile(tree_ / "sub/long.txt"), longLine);
    EXPECT_EQ(readFile(tree_ / "a.txt"), "bye\r\n");

    writeFile(tree_ / "sub/gbk.txt", "BEGIN\r\n\xD6\xD0\r\nEND\r\nsay bye\r\n");
    const std::vector<std::string> args = {"replace", "-r", "-EU", "--include=*.txt", "--exclude=long.txt", R"(BEGIN\R(\w+)\REND|bye)", "[$1]", "tree"};
    std::vector<std::string> dryArgs = args;
    dryArgs.push_back("-n");
    const auto before = snapshot();
    const RunResult dry = run(dryArgs);
    EXPECT_EQ(snapshot(), before);
    EXPECT_NE(withoutTimes(dry.out).find("--- tree/sub/gbk.txt\n+++ tree/sub/gbk.txt\n@@ -1,4 +1,2 @@\n-BEGIN\r\n-\xD6\xD0\r\n-END\r\n-say bye\r\n+[\xD6\xD0]\r\n+say []\r\n"),
              std::string::npos)
        << dry.out;
    EXPECT_NE(dry.err.find("tree/sub/gbk.txt: 2 处被替换.\n"), std::string::npos) << dry.err;
    EXPECT_NE(dry.err.find("\n6 files would change, 7 replacements; 1 without a match; skipped:"), std::string::npos) << dry.err;

    std::vector<std::string> backupArgs = args;
    backupArgs.push_back("--backup");
    const RunResult real = run(backupArgs);
    EXPECT_EQ(real.status, 0) << real.err;
    EXPECT_NE(real.out.find("\n6 files changed, 7 replacements; 1 without a match; skipped:"), std::string::npos) << real.out;
    // The multi-line edit reads a UTF-16 file as its text and writes it back in its own encoding.
    EXPECT_EQ(readFile(tree_ / "u16.txt"), std::string("\xFF\xFE[\0]\0\r\0\n\0", 10));
    EXPECT_EQ(readFile(tree_ / "u16be.txt~"), kU16BeBye);
    EXPECT_EQ(readFile(tree_ / "sub/gbk.txt"), "[\xD6\xD0]\r\nsay []\r\n");
    EXPECT_EQ(readFile(tree_ / "sub/gbk.txt~"), "BEGIN\r\n\xD6\xD0\r\nEND\r\nsay bye\r\n");
}

// In a git work tree its ignore rules count (a nested work tree its own),
// unless --no-ignore; a folder named on the command line is taken.
TEST_F(BatchTest, GitIgnoreRules)
{
    if (std::system("git --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "git is not installed (scripts/install-deps.sh installs it)";
    const std::string git = "cd '" + tree_.string() + "' && git init -q . && printf '*.md\\nsub/deep/\\n' > .gitignore";
    ASSERT_EQ(std::system(git.c_str()), 0);
    fs::create_directories(tree_ / "nested");
    writeFile(tree_ / "nested/n.md", "hello\n");
    const std::string nested = "cd '" + (tree_ / "nested").string() + "' && git init -q .";
    ASSERT_EQ(std::system(nested.c_str()), 0);

    RunResult r = run({"replace", "-r", "-n", "--encoding=utf-8", "--exclude=*.txt", "--exclude=*.dat", "hello", "bye", "tree"});
    EXPECT_EQ(withoutTimes(r.out), "--- tree/nested/n.md\n+++ tree/nested/n.md\n@@ -1 +1 @@\n-hello\n+bye\n");
    EXPECT_EQ(r.err, "tree/nested/n.md: 1 处被替换.\n"
                     "1 file would change, 1 replacement; skipped: 2 .git, 2 hidden, 2 ignored, 1 special\n");
    r = run({"replace", "-r", "-n", "--no-ignore", "--include=*.md", "hello", "bye", "tree"});
    EXPECT_NE(r.err.find("2 files would change"), std::string::npos) << r.err;
    r = run({"replace", "-r", "-n", "hello", "bye", "tree/sub/deep"});
    EXPECT_NE(r.err.find("0 files would change, 0 replacements; 1 without a match\n"), std::string::npos) << r.err;
}

// Many files at once: the output is whole lines in path order, whatever the
// number of workers.
TEST_F(BatchTest, ManyFilesInPathOrder)
{
    std::string expected;
    for (int d = 0; d < 12; ++d)
        for (int f = 0; f < 25; ++f) {
            const std::string name = "many/d" + std::to_string(d / 10) + std::to_string(d % 10) + "/f" +
                                     std::to_string(f / 10) + std::to_string(f % 10) + ".txt";
            fs::create_directories((work_ / name).parent_path());
            writeFile(work_ / name, std::string(static_cast<std::size_t>(f * 37), 'x') + "\r\nhello hello\r\n");
            expected += name + ": 2 处被替换.\n";
        }
    for (const char* jobs : {"1", "7", "32"}) {
        SCOPED_TRACE(jobs);
        const RunResult r = run({"replace", "-r", "-j", jobs, "hello", "bye", "many"});
        EXPECT_EQ(r.out, expected + "300 files changed, 600 replacements\n");
        EXPECT_EQ(run({"replace", "-r", "-j", jobs, "bye", "hello", "many"}).status, 0);
    }
}

} // namespace
