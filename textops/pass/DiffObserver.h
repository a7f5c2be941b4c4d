// DiffObserver: what a dry run tells its caller: the changes of a file that would change, as a unified diff.
#pragma once

#include <ctime>

#include <vector>

#include "textops/base/SpillBuffer.h"
#include "textops/pass/LineObserver.h"
#include "textops/encoding/Encoding.h"

namespace textops {

// What a dry run found a file would become.
struct FileDiff {
    // The file's encoding, in which the lines are.
    const Encoding* encoding = nullptr;
    // The file's modification time as it was read; zero for a file that an
    // append would create.
    struct timespec modified {};
    // The hunks of a unified diff with three lines of context, as `diff -u`
    // writes them after its two header lines (textops/pass/UnifiedHunks.h): every
    // line with the file's bytes exactly as they are and as they would be,
    // line ends included, so that applying them gives the real run's bytes.
    SpillBuffer hunks;
    // The changed lines, numbered, when they were asked for (a many-file run
    // that shows them): the first ones, up to a bound; `linesLeftOut` counts
    // those past it.
    std::vector<LineChange> lines;
    std::uint64_t linesLeftOut = 0;
};

// Hears the changes that a dry run finds (FileOptions::preview). Called on the
// thread that runs the operation.
class DiffObserver {
public:
    virtual ~DiffObserver() = default;

    // A replace or an append would change the file as `diff` says. Told once
    // the operation has decided everything without a failure, and only when
    // some byte would change: a file that fails tells nothing.
    virtual void fileDiff(FileDiff diff) = 0;
};

} // namespace textops
