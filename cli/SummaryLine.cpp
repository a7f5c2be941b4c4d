/*
 * Builds the closing line of a many-file run from a batch::Summary, with its parts joined by "; ".
 * The first part gives the changed and unchanged counts, worded for replace or append and for a
 * dry run. Then come the skip reasons whose counts are nonzero, then the failures with the paths
 * the summary kept, then a note when the run stopped.
 */
#include "cli/SummaryLine.h"

#include <cstdint>

#include "batch/QuotedName.h"

namespace cli {

namespace {

// The singular is chosen only for exactly 1, so a zero reads "0 files".
std::string counted(std::int64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string summaryLine(const batch::Summary& summary, bool replace, bool dryRun)
{
    std::string s;
    if (replace) {
        s = counted(summary.changedFiles(), "file", "files") + (dryRun ? " would change, " : " changed, ") +
            counted(summary.replacements(), "replacement", "replacements");
        if (summary.unchangedFiles() > 0)
            s += "; " + std::to_string(summary.unchangedFiles()) + " without a match";
    } else {
        s = counted(summary.changedFiles(), "file", "files") + (dryRun ? " would be appended to" : " appended to");
        if (summary.unchangedFiles() > 0)
            s += "; " + std::to_string(summary.unchangedFiles()) + " had the line already";
    }
    std::string skips;
    // Every reason index from 0 to kSkipReasons-1 is visited and the zero counts are left out, so
    // "skipped:" appears only when something was skipped.
    for (int r = 0; r < batch::kSkipReasons; ++r) {
        const auto reason = static_cast<batch::SkipReason>(r);
        if (summary.skipped(reason) == 0)
            continue;
        skips += (skips.empty() ? "" : ", ") + std::to_string(summary.skipped(reason)) + " " +
                 batch::skipReasonName(reason);
    }
    if (!skips.empty())
        s += "; skipped: " + skips;
    const std::vector<std::string>& named = summary.failedPaths();
    if (summary.failedFiles() > 0) {
        s += "; " + std::to_string(summary.failedFiles()) + " failed:";
        for (std::size_t k = 0; k < named.size(); ++k)
            s += (k == 0 ? " " : ", ") + batch::quotedName(named[k]);
        // failedPaths() may name fewer files than failedFiles() counts: 5 failures with 3 names
        // give "5 failed: a, b, c and 2 more".
        if (summary.failedFiles() > static_cast<std::int64_t>(named.size()))
            s += " and " + std::to_string(summary.failedFiles() - static_cast<std::int64_t>(named.size())) + " more";
    }
    if (summary.stopped())
        s += "; stopped: the files not reached were left as they were";
    return s;
}

} // namespace cli
