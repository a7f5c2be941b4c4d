/*
 * Tallies each file's outcome as it comes out, then turns the counts into an exit status and one
 * closing line. failed() counts every failure but keeps only the first twenty paths.
 */
#include "cli/Summary.h"

namespace cli {

namespace {

// How many failed paths the summary names; the rest are counted.
constexpr std::size_t kNamedFailures = 20;

// Only exactly one takes the singular: "1 file", but "0 files" and "2 files".
std::string counted(std::int64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

void Summary::failed(const std::string& path)
{
    ++failedFiles_;
    if (failedPaths_.size() < kNamedFailures)
        failedPaths_.push_back(path);
}

int Summary::exitStatus() const
{
    // Any failure outweighs changes: two failed and five changed still gives 2.
    if (failedFiles_ > 0)
        return 2;
    return changedFiles_ > 0 ? 0 : 1;
}

std::string Summary::line() const
{
    std::string s;
    if (operation_ == Operation::Replace) {
        s = counted(changedFiles_, "file", "files") + (dryRun_ ? " would change, " : " changed, ") +
            counted(replacements_, "replacement", "replacements");
        if (unchangedFiles_ > 0)
            s += "; " + std::to_string(unchangedFiles_) + " without a match";
    } else {
        s = counted(changedFiles_, "file", "files") + (dryRun_ ? " would be appended to" : " appended to");
        if (unchangedFiles_ > 0)
            s += "; " + std::to_string(unchangedFiles_) + " had the line already";
    }
    std::string skips;
    // Reasons appear in the enum's order, and those with a zero count are left out, e.g. "2
    // binary, 1 UTF-16".
    for (int r = 0; r < kSkipReasons; ++r) {
        if (skipped_[static_cast<std::size_t>(r)] == 0)
            continue;
        skips += (skips.empty() ? "" : ", ") + std::to_string(skipped_[static_cast<std::size_t>(r)]) + " " +
                 skipReasonName(static_cast<SkipReason>(r));
    }
    if (!skips.empty())
        s += "; skipped: " + skips;
    if (failedFiles_ > 0) {
        s += "; " + std::to_string(failedFiles_) + " failed:";
        for (std::size_t k = 0; k < failedPaths_.size(); ++k)
            s += (k == 0 ? " " : ", ") + failedPaths_[k];
        // With 25 failures, the line names 20 paths and ends "and 5 more".
        if (failedFiles_ > static_cast<std::int64_t>(failedPaths_.size()))
            s += " and " + std::to_string(failedFiles_ - static_cast<std::int64_t>(failedPaths_.size())) + " more";
    }
    return s;
}

} // namespace cli
