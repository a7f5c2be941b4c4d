// DiffRecorder: the diff a dry run of one file finds, kept until it is delivered.
#pragma once

#include <utility>

#include "textops/pass/DiffObserver.h"

namespace batch {

// Keeps the diff that a dry run of one file finds, until it is delivered.
class DiffRecorder : public textops::DiffObserver {
public:
    void fileDiff(textops::FileDiff diff) override { diff_ = std::move(diff); }

    // The diff kept; empty while the file would not change.
    textops::FileDiff& diff() { return diff_; }

private:
    textops::FileDiff diff_;
};

} // namespace batch
