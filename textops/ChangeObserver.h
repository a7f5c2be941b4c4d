// ChangeObserver: what a dry run tells its caller: each line a replace would change, and the bytes an append would add.
#pragma once

#include <cstdint>
#include <string_view>

#include "textops/encoding/Encoding.h"

namespace textops {

// Hears the changes that a dry run finds (FileOptions::preview). Every text is
// in the file's own encoding, `enc`. Called on the thread that runs the
// operation, in the order of the file.
class ChangeObserver {
public:
    virtual ~ChangeObserver() = default;

    // A line that a replace would rewrite: its number in the file (the first
    // is 1), its text as it is and as it would be, line end included, both as
    // the file's line-end policy reads lines (textops/encoding/LineEnds.h):
    // as they are on the disk.
    // `after` can hold more than one line when the replacement brings line ends.
    virtual void lineChanged(const Encoding& enc, std::uint64_t number, std::string_view before,
                             std::string_view after) = 0;

    // The bytes that an append would add at the end of the file, as they
    // would be written.
    virtual void appended(const Encoding& enc, std::string_view bytes) = 0;
};

} // namespace textops
