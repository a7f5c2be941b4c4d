#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/SkipReason.h"

namespace cli {

// What the many-file form did, counted as each file's outcome comes out.
class Summary {
public:
    enum class Operation { Replace, Append };

    Summary(Operation operation, bool dryRun) : operation_(operation), dryRun_(dryRun) {}

    void changed(std::int64_t count)
    {
        ++changedFiles_;
        replacements_ += count;
    }
    void unchanged() { ++unchangedFiles_; }
    void skipped(SkipReason reason) { ++skipped_[static_cast<std::size_t>(reason)]; }
    void failed(const std::string& path);

    // 0 something was done and nothing failed, 1 nothing was done, 2 a failure.
    int exitStatus() const;

    // The closing line: "3 files changed, 17 replacements; 120 without a
    // match; skipped: 2 binary, 1 UTF-16; 1 failed: a/b.txt". Paths stand as
    // they are.
    std::string line() const;

private:
    Operation operation_;
    bool dryRun_;
    std::int64_t changedFiles_ = 0;
    std::int64_t replacements_ = 0;
    std::int64_t unchangedFiles_ = 0;
    std::array<std::int64_t, kSkipReasons> skipped_{};
    std::int64_t failedFiles_ = 0;
    // The first few failed paths; the line says how many more there are.
    std::vector<std::string> failedPaths_;
};

} // namespace cli
