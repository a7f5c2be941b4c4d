#pragma once

#include "cli/CommandLine.h"
#include "cli/TerminalText.h"

namespace cli {

// The many-file form: walks the paths (cli/FileWalker.h) on this thread and
// hands each file to a bounded pool of workers, each file its own engine
// operation exactly as in the one-file form. Each file's output (its result,
// its diff in a dry run, its failure on stderr) comes out whole and in path
// order (cli/OrderedOutput.h), then a summary line (cli/Summary.h).
//
// Returns the exit status: 0 when something was replaced or appended and
// nothing failed, 1 when nothing was, 2 when any file failed. Throws
// ConversionError for a text that cannot be taken, before any file is looked at.
int runBatch(const CommandLine& cl, const TerminalText& terminal);

} // namespace cli
