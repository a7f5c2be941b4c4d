// WaitNotice: tarn-cli's follower of an operation, silent except when it waits for another Tarn.
#pragma once

#include <cstdint>
#include <string>

#include "cli/TerminalText.h"
#include "textops/base/Progress.h"

namespace cli {

// Follows an operation for tarn-cli: nothing is shown while it reads, and it
// is never stopped from here (Ctrl-C ends the process, which removes the work
// file); but when it has to wait for another Tarn to finish with the file, the
// user hears so on stderr instead of facing a silent terminal.
class WaitNotice : public textops::Progress {
public:
    explicit WaitNotice(const TerminalText& terminal) : terminal_(terminal) {}

    void advanced(std::uint64_t, std::uint64_t) override {}
    bool cancelRequested() override { return false; }
    void waitingForFile() override { tell(terminal_); }

    // Tells on stderr that the file is waited for; `prefix` goes before the
    // notice (a file's name when many are edited).
    static void tell(const TerminalText& terminal, const std::string& prefix = {});

private:
    const TerminalText& terminal_;
};

} // namespace cli
