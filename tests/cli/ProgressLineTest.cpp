/*
 * Checks what cli::ProgressLine writes by capturing its output in an in-memory stream from
 * open_memstream and driving time through a clock lambda that returns the fixture's now, which
 * each test moves by hand. SetUp opens the stream before each test and TearDown closes it before
 * freeing its buffer. written() flushes first, so buffer and size hold everything written so far.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "cli/ProgressLine.h"

namespace {

using namespace std::chrono_literals;
using Clock = cli::ProgressLine::Clock;

// What a ProgressLine writes, with a clock the test moves by hand.
class ProgressLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stream = open_memstream(&buffer, &size);
        ASSERT_NE(stream, nullptr);
    }
    void TearDown() override
    {
        std::fclose(stream);
        std::free(buffer);
    }

    std::string written()
    {
        std::fflush(stream);
        return std::string(buffer, size);
    }

    std::function<Clock::time_point()> clock()
    {
        // Captures this, so each later change to now is seen by the line.
        return [this] { return now; };
    }

    std::FILE* stream = nullptr;
    char* buffer = nullptr;
    std::size_t size = 0;
    Clock::time_point now{};
};

TEST_F(ProgressLineTest, ALongOperationIsFollowedOnOneLineThatGoesAtTheEnd)
{
    cli::ProgressLine line(stream, true, "big.txt", nullptr, clock());
    line.advanced(1 << 20, 200 << 20);
    EXPECT_EQ(written(), "") << "nothing for the first half second";

    now += 600ms;
    // 25 of 200 MB is 12.5 percent, shown as 12%.
    line.advanced(25 << 20, 200 << 20);
    EXPECT_EQ(written(), "\rtarn-cli: big.txt: 25.0 MB / 200.0 MB (12%)\x1b[K");

    // Not redrawn more often than a few times a second.
    now += 10ms;
    // 10 ms after the last drawing this update is not drawn; 110 ms after it, the 100 MB update
    // is.
    line.advanced(26 << 20, 200 << 20);
    now += 100ms;
    line.advanced(100 << 20, 200 << 20);
    EXPECT_EQ(written(), "\rtarn-cli: big.txt: 25.0 MB / 200.0 MB (12%)\x1b[K"
                         "\rtarn-cli: big.txt: 100.0 MB / 200.0 MB (50%)\x1b[K");

    line.finish();
    EXPECT_EQ(written().substr(written().size() - 4), "\r\x1b[K");
    EXPECT_FALSE(line.cancelRequested());
}

TEST_F(ProgressLineTest, NothingOutsideATerminalNorForAQuickOperation)
{
    {
        // With false as its second argument nothing is written, even after 5 s.
        cli::ProgressLine pipe(stream, false, "big.txt", nullptr, clock());
        now += 5s;
        pipe.advanced(1, 2);
        pipe.finish();
    }
    {
        cli::ProgressLine quick(stream, true, "small.txt", nullptr, clock());
        // Finished before half a second has passed, so nothing is drawn.
        quick.advanced(1, 2);
        quick.finish();
    }
    EXPECT_EQ(written(), "");
}

} // namespace
