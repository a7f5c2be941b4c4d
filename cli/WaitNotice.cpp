#include "cli/WaitNotice.h"

#include <cstdio>
#include <string>

#include "textops/Messages.h"

namespace cli {

void WaitNotice::waitingForFile()
{
    const std::string line = prefix_ + terminal_.toTerminal(textops::messages::kWaitingForFile) + "\n";
    // Only a notice: a stderr that cannot take it changes nothing about the file.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace cli
