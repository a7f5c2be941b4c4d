#include "cli/WaitNotice.h"

#include <cstdio>
#include <string>

#include "textops/Messages.h"

namespace cli {

void WaitNotice::tell(const TerminalText& terminal, const std::string& prefix)
{
    const std::string line = prefix + terminal.toTerminal(textops::messages::kWaitingForFile) + "\n";
    // Only a notice: a stderr that cannot take it changes nothing about the file.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace cli
