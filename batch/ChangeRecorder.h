#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "batch/Change.h"
#include "textops/ChangeObserver.h"

namespace batch {

// Keeps the changes that a dry run of one file finds, as data. An append is
// placed by reading the end of the file: after its last line, or on its last
// line when that has no line end.
class ChangeRecorder : public textops::ChangeObserver {
public:
    // `path` is read to place an append. `spill`, when set, takes the changes
    // kept so far whenever they grow large, so that a huge dry run is never
    // held whole.
    explicit ChangeRecorder(std::string path, std::function<void(FileChanges&)> spill = {});

    void lineChanged(const textops::Encoding& enc, std::uint64_t number, std::string_view before,
                     std::string_view after) override;
    void appended(const textops::Encoding& enc, std::string_view bytes) override;

    // The changes kept (those not spilled).
    FileChanges& changes() { return changes_; }

private:
    void add(const textops::Encoding& enc, Change change);

    std::string path_;
    std::function<void(FileChanges&)> spill_;
    FileChanges changes_;
    std::size_t bytes_ = 0;
};

// The change that appending `bytes` to the file at `path` makes (placed as
// ChangeRecorder places it).
Change appendedChange(const std::string& path, std::string_view bytes);

} // namespace batch
