// ProgressLine: how far an operation on a big file got, redrawn on one line of a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "textops/base/Progress.h"

namespace cli {

// How far an operation on a big file got, on one line of a terminal:
//   tarn-cli: big.txt: 12.5 MB / 200.0 MB (6%)
// redrawn in place a few times a second, once the operation has taken longer
// than half a second, and erased when it ends. Only for a terminal: in a pipe
// or a file it writes nothing. It never stops the operation itself (Ctrl-C
// does, leaving the file as it was); what else there is to say about the
// operation (a wait for another Tarn) is for `also`.
class ProgressLine final : public textops::Progress {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kDelay{500};
    static constexpr std::chrono::milliseconds kInterval{100};

    // `toTerminal`: whether `stream` is a terminal (isatty); `fileName` as
    // given on the command line; `also` (may be null) hears of waits and is
    // asked about stopping. `now` is the clock (tests give their own).
    ProgressLine(std::FILE* stream, bool toTerminal, std::string fileName, textops::Progress* also = nullptr,
                 std::function<Clock::time_point()> now = Clock::now);
    ~ProgressLine() override;

    void advanced(std::uint64_t done, std::uint64_t total) override;
    bool cancelRequested() override { return m_also && m_also->cancelRequested(); }
    void waitingForFile() override;

    // Erases the line, so that what follows starts on a clean one.
    void finish();

    // Whether stderr is a terminal.
    static bool stderrIsTerminal();

private:
    std::FILE* m_stream;
    bool m_enabled;
    std::string m_fileName;
    textops::Progress* m_also;
    std::function<Clock::time_point()> m_now;
    Clock::time_point m_start;
    Clock::time_point m_lastDrawn;
    bool m_drawn = false;
};

} // namespace cli
