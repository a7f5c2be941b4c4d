// A long operation tells how far it got and can be stopped: a stopped
// operation leaves the file as it was and no work file behind.
#include <cstdint>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/textops/FileBytes.h"
#include "tests/textops/TempFolder.h"
#include "textops/FileAppend.h"
#include "textops/FileReplace.h"
#include "textops/Progress.h"

namespace {

using textops::Failure;

// Records the reports and asks to stop after `stopAfter` of them (never when 0).
class StopAfter : public textops::Progress {
public:
    explicit StopAfter(int stopAfter) : stopAfter_(stopAfter) {}
    void advanced(std::uint64_t done, std::uint64_t total) override
    {
        EXPECT_GT(done, last_);
        EXPECT_LE(done, total);
        last_ = done;
        total_ = total;
        ++reports_;
    }
    bool cancelRequested() override { return stopAfter_ > 0 && reports_ >= stopAfter_; }

    std::uint64_t last_ = 0, total_ = 0;
    int reports_ = 0;

private:
    int stopAfter_;
};

// Three blocks or more of lines, with the search text on the last line only.
std::string bigFile()
{
    return fillerLines(std::size_t{3} << 20) + "find me\r\n";
}

TEST(Progress, ReplaceReportsUpToTheWholeFile)
{
    TempFolder folder;
    writeBytes("t.txt", bigFile());
    StopAfter progress(0);
    textops::FileOptions options;
    options.progress = &progress;
    const auto outcome = textops::replaceInFile("t.txt", "find", "found", true, options);
    EXPECT_TRUE(outcome.done());
    EXPECT_GE(progress.reports_, 3);
    EXPECT_EQ(progress.last_, progress.total_);
}

TEST(Progress, StoppedOperationsLeaveTheFileAndNoWorkFile)
{
    TempFolder folder;
    const std::string before = bigFile();
    for (bool matchCase : {true, false}) {
        SCOPED_TRACE(matchCase);
        writeBytes("t.txt", before);
        StopAfter replaceProgress(1);
        textops::FileOptions options;
        options.progress = &replaceProgress;
        const auto replaced = textops::replaceInFile("t.txt", "find", "found", matchCase, options);
        EXPECT_EQ(replaced.failure, Failure::Cancelled);
        EXPECT_EQ(replaced.count, 0);

        StopAfter appendProgress(1);
        options.progress = &appendProgress;
        const auto appended = textops::appendLine("t.txt", "new line", true, matchCase, options);
        EXPECT_EQ(appended.failure, Failure::Cancelled);

        EXPECT_EQ(readBytes("t.txt"), before);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
    }
}

} // namespace
