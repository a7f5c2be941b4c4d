#pragma once

#include "cli/CommandLine.h"
#include "cli/TerminalText.h"

namespace cli {

// The many-file form: runs the many-file engine (batch/Batch.h) with the
// command line's settings, and prints what it hears: each file's output (its
// result, its diff in a dry run, its failure on stderr) whole and in path
// order, then a summary line (cli/SummaryLine.h).
//
// Returns the exit status: 0 when something was replaced or appended and
// nothing failed, 1 when nothing was, 2 when any file failed. Throws
// ConversionError for a text that cannot be taken, before any file is looked at.
int runBatch(const CommandLine& cl, const TerminalText& terminal);

} // namespace cli
