// ChangeRecorder: the changes a dry run of one file finds, kept until they are delivered.
#pragma once

#include <utility>

#include "batch/Change.h"
#include "textops/pass/ChangeObserver.h"

namespace batch {

// Keeps the changes that a dry run of one file finds, until they are delivered.
class ChangeRecorder : public textops::ChangeObserver {
public:
    void fileDiff(textops::FileDiff diff) override { changes_ = std::move(diff); }

    // The changes kept; none while the file would not change.
    FileChanges& changes() { return changes_; }

private:
    FileChanges changes_;
};

} // namespace batch
