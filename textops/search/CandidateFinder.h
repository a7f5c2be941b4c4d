// CandidateFinder: where in a block of lines a match of a fixed text may start, case matching or not.
#pragma once

#include <string>
#include <string_view>

#include "textops/encoding/Encoding.h"
#include "textops/search/ByteSearch.h"
#include "textops/search/FoldedAnchor.h"

namespace textops {

// Finds, in a block of raw lines, where a match can start: the search text
// itself when case matters, else a place where the text upper-cased begins
// with it, looked for by its least common character. A search text that holds
// a line end can only be met by looking at every line (its line end is not the
// same on disk), so then every line is a candidate.
class CandidateFinder {
public:
    // `needle` is the search text as lines are compared with it: upper-cased
    // when case is ignored.
    CandidateFinder(std::string_view needle, bool matchCase, const Encoding& enc);

    bool everyLine() const { return everyLine_; }

    // First possible match start at or after p in a block that ends at `end`,
    // or `end`.
    const char* next(const char* p, const char* end)
    {
        end_ = end;
        return next(p);
    }

private:
    const char* next(const char* p) const;
    bool foldedMatchAt(const char* c) const;

    const Encoding& enc_;
    bool matchCase_;
    std::string needle_;
    ByteSearch search_;
    FoldedAnchor anchor_;
    bool everyLine_;
    const char* end_ = nullptr;
};

} // namespace textops
