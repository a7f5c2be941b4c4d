// tarn-cli replace -r killed (SIGKILL) at random moments over some hundreds
// of files, with and without --backup: every file wholly old or wholly new,
// the backup beside a new file holds its old content, and no file that was
// told as changed is old on disk.

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/CliRunner.h"
#include "tests/textops/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFiles = 300;

std::string fileName(int k)
{
    return "tree/d" + std::to_string(k % 10) + "/f" + std::to_string(k) + ".txt";
}

std::string oldBytes(int k)
{
    std::string bytes;
    for (int line = 0; line < 40; ++line)
        bytes += "line " + std::to_string(line) + " of file " + std::to_string(k) + " with old text\r\n";
    return bytes;
}

std::string newBytes(int k)
{
    std::string bytes = oldBytes(k);
    for (std::size_t at = bytes.find("old"); at != std::string::npos; at = bytes.find("old", at + 4))
        bytes.replace(at, 3, "NEW!");
    return bytes;
}

// A work file or a hidden temporary name, which a hard kill may leave behind.
bool leftByAKill(const std::string& name)
{
    return name.rfind("tempKiv", 0) == 0 || name.rfind(".tempKiv-", 0) == 0;
}

class KilledBatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = folder_.path();
        work_ = root_ / "work";
        fs::create_directories(work_);
    }

    void makeTree()
    {
        fs::remove_all(work_ / "tree");
        for (int k = 0; k < kFiles; ++k) {
            fs::create_directories((work_ / fileName(k)).parent_path());
            writeFile(work_ / fileName(k), oldBytes(k));
        }
    }

    // The files that tarn-cli told as changed, from its complete lines.
    static std::set<std::string> toldChanged(const std::string& out)
    {
        std::set<std::string> told;
        for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = out.substr(at, end - at);
            const std::size_t colon = line.find(": ");
            if (colon != std::string::npos && line.find("处被替换") != std::string::npos)
                told.insert(line.substr(0, colon));
        }
        return told;
    }

    // Not entered: each run is started in its own folder (startCli).
    TempFolder folder_{false};
    fs::path root_, work_;
};

TEST_F(KilledBatchTest, EveryFileOldOrNewAndNoneToldChangedIsOld)
{
    std::mt19937 rng(std::random_device{}());
    for (const bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "with --backup" : "without --backup");
        std::vector<std::string> args = {"replace", "-r", "--no-ignore", "old", "NEW!", "tree"};
        if (backup)
            args.insert(args.begin() + 2, "--backup");

        // Undisturbed runs tell how long one takes here; the longer of two.
        Clock::duration duration{};
        for (int run = 0; run < 2; ++run) {
            makeTree();
            const auto start = Clock::now();
            const RunResult r = runCli(work_, root_, "C.UTF-8", args);
            duration = std::max(duration, Clock::now() - start);
            ASSERT_EQ(r.status, 0) << r.err;
            ASSERT_EQ(toldChanged(r.out).size(), static_cast<std::size_t>(kFiles));
        }
        const auto span = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();

        int sawOld = 0, sawNew = 0, toldTotal = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(40);
        for (int round = 0; round < 10 && Clock::now() < deadline; ++round) {
            makeTree();
            // Anywhere from the start to the end of a run, every other round in its second half.
            const long long from = round % 2 ? span / 2 : 0;
            const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long long>(from, span)(rng));
            const pid_t pid = startCli(work_, root_, "C.UTF-8", args);
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(delay);
            ::kill(pid, SIGKILL);
            const RunResult r = finishCli(pid, root_);
            const std::set<std::string> told = toldChanged(r.out);
            toldTotal += static_cast<int>(told.size());

            for (int k = 0; k < kFiles; ++k) {
                const std::string name = fileName(k);
                const std::string now = readFile(work_ / name);
                const bool isOld = now == oldBytes(k);
                const bool isNew = now == newBytes(k);
                ASSERT_TRUE(isOld || isNew) << "round " << round << ", killed after " << delay.count() << " us: "
                                            << name << " holds " << now.size() << " bytes";
                EXPECT_TRUE(isNew || told.count(name) == 0) << name << " was told as changed and is old";
                if (backup) {
                    const fs::path saved = work_ / (name + "~");
                    if (isNew)
                        EXPECT_EQ(readFile(saved), oldBytes(k)) << name << " is new: its backup must be old";
                    else if (fs::exists(saved))
                        EXPECT_EQ(readFile(saved), oldBytes(k)) << name;
                }
                sawOld += isOld;
                sawNew += isNew;
            }
            // Nothing else in the folders but what a hard kill may leave.
            for (const auto& e : fs::recursive_directory_iterator(work_ / "tree")) {
                if (e.is_directory())
                    continue;
                const std::string entry = e.path().filename().string();
                const bool ours = entry.size() > 4 && (entry.compare(entry.size() - 4, 4, ".txt") == 0 ||
                                                       (backup && entry.back() == '~'));
                EXPECT_TRUE(entry.rfind("f", 0) == 0 ? ours : leftByAKill(entry)) << e.path();
            }
        }
        RecordProperty(backup ? "old_files_with_backup" : "old_files", sawOld);
        RecordProperty(backup ? "new_files_with_backup" : "new_files", sawNew);
        RecordProperty(backup ? "told_changed_with_backup" : "told_changed", toldTotal);
    }
}

// A signal that ends the run at once (SIGHUP: the terminal closed) at any
// moment of a run with backups over files that have older ones: a file that
// is new has its old content as its backup, a file still old keeps its older
// backup, never one that names the file itself; nothing is left behind.
TEST_F(KilledBatchTest, EndedBySignalEveryBackupIsRight)
{
    std::mt19937 rng(std::random_device{}());
    const std::vector<std::string> args = {"replace", "-r", "--no-ignore", "--backup", "old", "NEW!", "tree"};
    auto plant = [&] {
        makeTree();
        for (int k = 0; k < kFiles; ++k)
            writeFile(work_ / (fileName(k) + "~"), "older " + std::to_string(k) + "\n");
    };
    plant();
    const auto start = Clock::now();
    ASSERT_EQ(runCli(work_, root_, "C.UTF-8", args).status, 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        plant();
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long long>(span / 10, span)(rng));
        const pid_t pid = startCli(work_, root_, "C.UTF-8", args);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGHUP);
        finishCli(pid, root_);
        for (int k = 0; k < kFiles; ++k) {
            const std::string name = fileName(k);
            const std::string now = readFile(work_ / name);
            ASSERT_TRUE(now == oldBytes(k) || now == newBytes(k)) << name;
            EXPECT_EQ(readFile(work_ / (name + "~")), now == newBytes(k) ? oldBytes(k) : "older " + std::to_string(k) + "\n")
                << name;
        }
        for (const auto& e : fs::recursive_directory_iterator(work_ / "tree"))
            EXPECT_FALSE(leftByAKill(e.path().filename().string())) << e.path();
    }
}

// Ctrl-C or SIGTERM stops the run: the files done are told (every file that
// is new on disk, and only those), the summary says the run was stopped, and
// the status says by which signal; every backup beside a new file is old.
TEST_F(KilledBatchTest, InterruptedRunTellsEveryFileItChanged)
{
    std::mt19937 rng(std::random_device{}());
    const std::vector<std::string> args = {"replace", "-r", "--no-ignore", "--backup", "old", "NEW!", "tree"};
    makeTree();
    const auto start = Clock::now();
    ASSERT_EQ(runCli(work_, root_, "C.UTF-8", args).status, 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();

    int stopped = 0;
    for (int round = 0; round < 8; ++round) {
        const int sig = round % 2 ? SIGTERM : SIGINT;
        SCOPED_TRACE(std::string(sig == SIGINT ? "SIGINT" : "SIGTERM") + ", round " + std::to_string(round));
        makeTree();
        for (int k = 0; k < kFiles; ++k)
            fs::remove(work_ / (fileName(k) + "~"));
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long long>(span / 10, span)(rng));
        const pid_t pid = startCli(work_, root_, "C.UTF-8", args);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(delay);
        ::kill(pid, sig);
        const RunResult r = finishCli(pid, root_);
        ASSERT_TRUE(r.status == 0 || r.status == 128 + sig) << r.status << "\n" << r.err;
        if (r.out.empty()) {
            // Ended before the run began (still loading): nothing was touched.
            for (int k = 0; k < kFiles; ++k)
                EXPECT_EQ(readFile(work_ / fileName(k)), oldBytes(k));
            continue;
        }
        const std::size_t last = r.out.rfind('\n', r.out.size() - 2);
        const std::string summary = r.out.substr(last == std::string::npos ? 0 : last + 1);
        EXPECT_NE(summary.find(" changed, "), std::string::npos) << r.out;
        // A signal that comes once the run is over, as the program ends, ends
        // it as signals do: the summary is then whole and says no stop.
        if (summary.find("stopped") != std::string::npos) {
            ++stopped;
            EXPECT_EQ(r.status, 128 + sig);
        }
        const std::set<std::string> told = toldChanged(r.out);
        for (int k = 0; k < kFiles; ++k) {
            const std::string name = fileName(k);
            const std::string now = readFile(work_ / name);
            ASSERT_TRUE(now == oldBytes(k) || now == newBytes(k)) << name;
            EXPECT_EQ(now == newBytes(k), told.count(name) == 1) << name;
            if (now == newBytes(k))
                EXPECT_EQ(readFile(work_ / (name + "~")), oldBytes(k)) << name;
            else
                EXPECT_FALSE(fs::exists(work_ / (name + "~"))) << name;
        }
        // No work file or hidden name left behind.
        for (const auto& e : fs::recursive_directory_iterator(work_ / "tree"))
            EXPECT_FALSE(leftByAKill(e.path().filename().string())) << e.path();
    }
    RecordProperty("stopped_runs", stopped);
}

} // namespace
