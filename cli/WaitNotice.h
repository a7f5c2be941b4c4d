#pragma once

#include <cstdint>
#include <string>

#include "cli/TerminalText.h"
#include "textops/Progress.h"

namespace cli {

// Follows an operation for tarn-cli: nothing is shown while it reads, and it
// is never stopped from here (Ctrl-C ends the process, which removes the work
// file); but when it has to wait for another Tarn to finish with the file, the
// user hears so on stderr instead of facing a silent terminal.
class WaitNotice : public textops::Progress {
public:
    // `prefix` goes before the notice (a file's name when many are edited).
    explicit WaitNotice(const TerminalText& terminal, std::string prefix = {})
        : terminal_(terminal), prefix_(std::move(prefix))
    {
    }

    void advanced(std::uint64_t, std::uint64_t) override {}
    bool cancelRequested() override { return false; }
    void waitingForFile() override;

private:
    const TerminalText& terminal_;
    std::string prefix_;
};

} // namespace cli
