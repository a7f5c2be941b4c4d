// LineReplacer: every occurrence of a fixed text replaced in one line, searched again after each splice (in one pass where the replacement holds the search text), with the bound on loops that never end.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textops/base/FileError.h"
#include "textops/encoding/Encoding.h"
#include "textops/search/ByteSearch.h"
#include "textops/search/FoldedAnchor.h"

namespace textops {

// Replacing in one line would never end (the replacement brings the search
// text back every time): the line is left unfinished and the operation stops
// (Failure::NeverEnds).
class ReplaceLimitError : public FileError {
public:
    ReplaceLimitError() : FileError(Failure::NeverEnds, "", 0) {}
};

// Replaces every occurrence of a search text in one line, with the result of
// this loop:
//     repeat: find the first occurrence that starts on a character boundary
//     of the line, comparing the characters upper-cased when case is ignored;
//     stop when there is none; splice the replacement in its place; count it.
// Every pass searches the spliced line from its start again, so text that a
// splice brings together is matched again. Instead of rebuilding and searching
// the whole line on every pass, the search resumes where a new match can begin:
// as far before the splice as a match can be long.
//
// A replacement that holds the search text (on its own character boundaries,
// both upper-cased when case is ignored: "log" by "logger", "abc" by "ABC")
// would make that loop go on for ever on any line with a match. It is made in
// one pass instead: from the start of the line to its end over the line's own
// characters, each match replaced once and counted, the search going on after
// it ("log log" gives "logger logger", 2).
//
// When case is ignored, the loop upper-cases every line it produces, and bytes
// that are no character of the encoding throw std::invalid_argument; this
// class throws in exactly the same cases. Where upper-casing changes a
// character's length (UTF-8), a match takes the characters whose upper case
// is the search text's.
//
// The line is worked on in one buffer with a gap (the text walked so far, the
// gap, the text still to walk), plus one bit a byte for where characters
// start: a line of n bytes takes about n + n/8 bytes of memory and as much
// as it grows.
class LineReplacer {
public:
    // `find` must not be empty; neither text holds a NUL byte.
    // Throws std::invalid_argument when case is ignored and `find` holds bytes
    // that are no character.
    LineReplacer(std::string_view find, std::string_view replace, bool matchCase, const Encoding& enc);

    // Bounds that stop a loop that would not end. A line whose loop makes more
    // than maxPasses replacements, or grows beyond maxLength bytes, or comes out
    // of a replacement unchanged (the same match would be found for ever),
    // throws ReplaceLimitError. By default they grow with the line. A
    // replacement made in one pass needs none: it ends on every line.
    struct Limits {
        // -1: 16 per byte of the line, or a quarter of its length squared on
        // lines up to 16 KiB (swaps that keep the length take that many), plus 2^20
        std::int64_t maxPasses = -1;
        std::int64_t maxLength = -1; // -1: twice the longest result of replacing each match once, plus 64 MiB
    };
    void setLimits(Limits limits) { limits_ = limits; }

    // Replaces in `line` (which holds no NUL byte) and returns the count.
    // Throws ReplaceLimitError when the loop would never end (the line is then
    // unchanged), std::invalid_argument as above.
    std::int64_t apply(std::string& line);

    // The same for the line `text` followed by `tail` (a line end given apart
    // from the bytes of the line, as text mode reads it), without changing
    // either: the line as replaced is result() afterwards. With `checked`, the
    // caller has already made sure that the line holds no byte that is no
    // character; `noMatchBefore` tells that no match starts before that
    // offset of the line (a search of the caller's own found none).
    std::int64_t run(std::string_view text, std::string_view tail = {}, bool checked = false,
                     std::size_t noMatchBefore = 0);

    // The line that the last run() made, in two pieces, one after the other;
    // valid until the next run() or apply().
    std::pair<std::string_view, std::string_view> result() const
    {
        return {std::string_view(buf_.get(), outLen_), std::string_view(buf_.get() + r_, end_ - r_)};
    }

    // The default bound on the passes over a line of `length` bytes.
    static std::int64_t defaultMaxPasses(std::size_t length);

    const std::string& foldedFind() const { return find_; }

    // At most this many replacements in each run() from now on (the first
    // ones, left to right); negative: no bound.
    void setBudget(std::int64_t most) { budget_ = most; }

private:
    bool budgetSpent() const { return budget_ >= 0 && count_ >= budget_; }

    struct Free {
        void operator()(char* p) const { std::free(p); }
    };

    void walkChar();
    bool scanRest();
    std::size_t nextCandidate(std::size_t from);
    std::size_t matchLengthAt(std::string_view text, std::size_t pos) const;
    void reserve(std::size_t capacity);
    void handBack(std::size_t from);
    void openGap(std::size_t m);
    void prepend(const char* bytes, std::size_t m);
    void splice(std::size_t i, std::size_t len);
    void checkSpliceJunction(std::size_t inserted);
    bool characterOk(const unsigned char* p, std::size_t len) const;
    bool replacementHoldsFind() const;
    std::int64_t runOnePass();

    bool isStart(std::size_t k) const { return (starts_[k >> 6] >> (k & 63)) & 1; }
    // Records a character of `len` bytes at `k`: its first byte starts one, the others none.
    void markChar(std::size_t k, std::size_t len)
    {
        starts_[k >> 6] |= std::uint64_t{1} << (k & 63);
        for (std::size_t t = 1; t < len; ++t)
            starts_[(k + t) >> 6] &= ~(std::uint64_t{1} << ((k + t) & 63));
    }
    std::size_t charLengthAt(std::size_t k) const;

    const Encoding& enc_;
    Limits limits_;
    bool matchCase_;
    std::string find_;    // upper-cased when case is ignored
    std::string replace_; // as typed
    ByteSearch search_;
    FoldedAnchor anchor_;
    // True when a match is exactly as long as find_ (case matters, or
    // upper-casing keeps lengths): matches are then compared in place.
    bool fixedLength_;
    // Code page 936 widened to GB18030: a splice can join a pair before it
    // into a four-byte character.
    bool fourByte_;
    // The replacement holds the search text: a line is replaced in one pass.
    bool onePass_;
    std::size_t minMatch_ = 0; // the fewest bytes a match takes in the line
    std::size_t maxMatch_ = 0; // the most

    // State of one run(): the line is buf_[0, outLen_) (walked, whole
    // characters) followed by buf_[r_, end_) (not walked yet); between them
    // lies the gap, into which a splice writes its replacement. Bytes walked
    // ahead are handed back in front of r_.
    std::unique_ptr<char, Free> buf_;
    std::size_t cap_ = 0;
    std::size_t outLen_ = 0;
    std::size_t r_ = 0;
    std::size_t end_ = 0;
    // One bit for each byte of buf_[0, outLen_): set where a character starts.
    std::vector<std::uint64_t> starts_;
    // Positions of the walked text from here on hold bytes walked since the last splice.
    std::size_t tailStart_ = 0;
    std::size_t resume_ = 0;
    std::size_t matchLen_ = 0;   // the length of the match scanRest() found
    std::size_t pendingLen_ = 0; // the length of the match nextCandidate() found
    std::size_t skipTo_ = 0;     // the first search of a line starts here
    std::int64_t count_ = 0;
    std::int64_t budget_ = -1;
    std::int64_t maxPasses_ = 0;
    std::size_t maxLength_ = 0;
};

} // namespace textops
