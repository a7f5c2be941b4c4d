#pragma once

#include <cstdint>

#include "cli/TerminalText.h"
#include "textops/Progress.h"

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
    void waitingForFile() override;

private:
    const TerminalText& terminal_;
};

} // namespace cli
