// LineObserver: the lines a replace changes (or would change), told one by one with their numbers, for a caller that shows them.
#pragma once

#include <cstdint>
#include <string>

namespace textops {

// One line in which a replace replaced something. The texts are in the
// encoding the file is read in (Outcome::encoding: UTF-8 for a UTF-16 file),
// their line ends included; a change that spans lines (a multi-line regular
// expression) is told as its first line with all of its new text, and the
// others with none.
struct LineChange {
    std::uint64_t number = 0; // the first line is 1
    std::string before;
    std::string after;
};

// Hears each changed line of a replace (FileOptions::lines), in the order of
// the file, on the thread that runs the operation; in a dry run too. A file
// that then fails is told so by its outcome: what was heard of it is void.
class LineObserver {
public:
    virtual ~LineObserver() = default;
    virtual void lineChanged(LineChange change) = 0;
};

} // namespace textops
