// Summary: what a many-file run did, counted as each file's outcome is delivered.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "batch/SkipReason.h"

namespace batch {

// What a many-file run did, counted as each file's outcome is delivered (in
// path order, so that the failed paths it names are the first ones).
class Summary {
public:
    // How many failed paths are kept by name; the rest are only counted.
    static constexpr std::size_t kNamedFailures = 20;

    void changed(std::int64_t count)
    {
        ++changedFiles_;
        replacements_ += count;
    }
    void unchanged() { ++unchangedFiles_; }
    void skipped(SkipReason reason) { ++skipped_[static_cast<std::size_t>(reason)]; }
    void failed(const std::string& path);
    void stop() { stopped_ = true; }
    void setUnmatchedIncludes(std::vector<std::string> globs) { unmatchedIncludes_ = std::move(globs); }

    // Files replaced in or appended to (or that would be, in a dry run), and
    // the replacements made (for an append, one a file).
    std::int64_t changedFiles() const { return changedFiles_; }
    std::int64_t replacements() const { return replacements_; }
    // Files without a match, or that had the line already.
    std::int64_t unchangedFiles() const { return unchangedFiles_; }
    std::int64_t skipped(SkipReason reason) const { return skipped_[static_cast<std::size_t>(reason)]; }
    std::int64_t failedFiles() const { return failedFiles_; }
    // The first kNamedFailures failed paths, in path order.
    const std::vector<std::string>& failedPaths() const { return failedPaths_; }
    // The caller stopped the run before every file was handled.
    bool stopped() const { return stopped_; }
    // The include globs (Selection::includes) that no file found in a folder
    // matched, in the order given; told only for a walk that went to its end.
    const std::vector<std::string>& unmatchedIncludes() const { return unmatchedIncludes_; }

    // 0 something was done and nothing failed, 1 nothing was done, 2 a failure.
    int exitStatus() const;

private:
    std::int64_t changedFiles_ = 0;
    std::int64_t replacements_ = 0;
    std::int64_t unchangedFiles_ = 0;
    std::array<std::int64_t, kSkipReasons> skipped_{};
    std::int64_t failedFiles_ = 0;
    std::vector<std::string> failedPaths_;
    bool stopped_ = false;
    std::vector<std::string> unmatchedIncludes_;
};

} // namespace batch
