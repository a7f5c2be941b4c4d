#include "cli/StderrSink.h"

#include <cstdio>
#include <string>

#include "cli/TerminalText.h"

namespace cli {

void StderrSink::message(std::string_view text)
{
    ++count_;
    std::string line = terminal_.toTerminal(text);
    line += '\n';
    // stderr is the last place a failure could be reported: a write that fails
    // here is knowingly ignored.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace cli
