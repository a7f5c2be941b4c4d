#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "textops/SpillBuffer.h"

namespace batchui {

// One change as the diff view shows it: lines `before`, from line number
// `line` on (the first line is 1), would become `after`. Texts are the file's
// bytes with their line ends. A changed line that stays one line is a change
// of its own; a run of changed lines whose count changes (a replacement that
// brings line ends, an append) is one change, `before` empty for lines only
// added (before line `line`).
struct Change {
    std::uint64_t line = 0;
    std::string before;
    std::string after;
};

// The changes a file's dry run found, read out of the hunks of its unified
// diff (textops/ChangeObserver.h); context lines are passed over. At most
// `maxChanges` are kept and at most `maxBytes` of their texts (a change that
// would pass that bound is not kept, nor any after it); the others are only
// counted in `leftOut`. Memory stays within those bounds however large the
// diff.
struct HunkChanges {
    std::vector<Change> changes;
    std::uint64_t leftOut = 0;
};
HunkChanges readHunkChanges(const textops::SpillBuffer& hunks, std::size_t maxChanges, std::size_t maxBytes);

} // namespace batchui
