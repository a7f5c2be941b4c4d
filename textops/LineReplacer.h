#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "textops/ByteSearch.h"
#include "textops/Encoding.h"
#include "textops/FoldedAnchor.h"

namespace textops {

// Replacing in one line would never end (the replacement brings the search
// text back every time): the line is left unfinished and the operation stops.
class ReplaceLimitError : public std::runtime_error {
public:
    ReplaceLimitError() : std::runtime_error("the replacement never ends") {}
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
// When case is ignored, the loop upper-cases every line it produces, and bytes
// that are no character of the encoding throw std::invalid_argument; this
// class throws in exactly the same cases. Where upper-casing changes a
// character's length (UTF-8), a match takes the characters whose upper case
// is the search text's.
class LineReplacer {
public:
    // `find` must not be empty; neither text holds a NUL byte.
    // Throws std::invalid_argument when case is ignored and `find` holds bytes
    // that are no character.
    LineReplacer(std::string_view find, std::string_view replace, bool matchCase, const Encoding& enc);

    // Bounds that stop a loop that would not end. A line whose loop makes more
    // than maxPasses replacements, or grows beyond maxLength bytes, or comes out
    // of a replacement unchanged (the same match would be found for ever),
    // throws ReplaceLimitError. By default they grow with the line.
    struct Limits {
        std::int64_t maxPasses = -1; // -1: 16 per byte of the line, plus 2^20
        std::int64_t maxLength = -1; // -1: twice the longest result of replacing each match once, plus 64 MiB
    };
    void setLimits(Limits limits) { limits_ = limits; }

    // Replaces in `line` (which holds no NUL byte) and returns the count.
    // Throws ReplaceLimitError when the loop would never end (the line is then
    // unchanged), std::invalid_argument as above.
    std::int64_t apply(std::string& line);

    const std::string& foldedFind() const { return find_; }
    bool matchCase() const { return matchCase_; }

private:
    void walkChar();
    bool scanRest();
    std::size_t nextCandidate(std::size_t from);
    std::size_t matchLengthAt(std::string_view text, std::size_t pos) const;
    void prepend(std::string_view bytes);
    void foldBack(std::size_t from, std::size_t to);
    void splice(std::size_t i, std::size_t len);
    void checkSpliceJunction(std::size_t inserted);
    bool characterOk(const unsigned char* p, std::size_t len) const;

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
    std::size_t minMatch_ = 0; // the fewest bytes a match takes in the line
    std::size_t maxMatch_ = 0; // the most

    // State of one apply(): the line is out_ (walked, whole characters)
    // followed by rest_[r_..]. The bytes just before r_ are the ones walked
    // last, so bytes walked ahead can be handed back by moving r_ back; a
    // splice writes the replacement into that space.
    std::string rest_;
    std::size_t r_ = 0;
    std::string out_;
    std::string outUpper_; // with fixedLength_ and case ignored: out_ upper-cased
    std::vector<unsigned char> charLen_; // the length where a character starts in out_, 0 on its other bytes
    // Positions of out_ from here on hold bytes walked from rest_ since the last splice.
    std::size_t tailStart_ = 0;
    std::size_t resume_ = 0;
    std::size_t matchLen_ = 0;   // the length of the match scanRest() found
    std::size_t pendingLen_ = 0; // the length of the match nextCandidate() found
    std::int64_t count_ = 0;
    std::int64_t maxPasses_ = 0;
    std::size_t maxLength_ = 0;
};

} // namespace textops
