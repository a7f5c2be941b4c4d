// readHunkChanges(): the changes of a file's dry run as the diff view shows them, read out of its unified diff within bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "textops/base/SpillBuffer.h"
#include "textops/encoding/Encoding.h"

namespace batchui {

// One change as the diff view shows it: lines `before`, from line number
// `line` on (the first line is 1), would become `after`. Texts are the file's
// bytes with their line ends. A changed line that stays one line is a change
// of its own; a run of changed lines whose count changes (a replacement that
// brings line ends, an append) is one change, `before` empty for lines only
// added (before line `line`).
//
// A text too long to show whole is a window of it around the place where the
// two first differ: `cutStart` when both start inside line `line` (the text
// before them left out), `beforeCutEnd` and `afterCutEnd` when the text after
// them is left out. The lines of a run before the one where they first differ
// are the same on both sides and are not shown.
struct ChangedRun {
    std::uint64_t line = 0;
    std::string before;
    std::string after;
    bool cutStart = false;
    bool beforeCutEnd = false;
    bool afterCutEnd = false;
};

// What of a file's changes is kept for the diff view.
struct HunkBounds {
    // At most this many changes, and this many bytes of their texts; a change
    // past either bound is not kept, nor any after it.
    std::size_t changes = 1000;
    std::size_t bytes = 1 << 20;
    // A change whose old or new text is longer than this is kept as a window:
    // `lead` bytes before the place where the texts first differ and `tail`
    // bytes from it on (each side's end moved with what the change inserts
    // or removes there), cut at whole characters.
    std::size_t wholeText = 4096;
    std::size_t lead = 60;
    std::size_t tail = 800;
};

// The changes a file's dry run found, read out of the hunks of its unified
// diff (textops/pass/DiffObserver.h) in the file's `encoding`; context lines are
// passed over. The changes past the bounds are only counted in `leftOut`.
// Memory stays within the bounds however large the diff and however long its
// lines: the hunks are read twice, first to find each change's lines and
// where they differ (by hashes of their pieces), then to copy out what is
// kept.
struct HunkChanges {
    std::vector<ChangedRun> changes;
    std::uint64_t leftOut = 0;
};
HunkChanges readHunkChanges(const textops::SpillBuffer& hunks, const textops::Encoding& encoding,
                            const HunkBounds& bounds = {});

} // namespace batchui
