// Utf8Subject: a line or a file as a regular expression sees it, in UTF-8, with its offsets mapped back to the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textops/base/UninitializedAllocator.h"
#include "textops/encoding/Encoding.h"

namespace textops {

// A text of a file (a line, or the whole file) in UTF-8, which is what the
// regular expressions match, and the way back from an offset in it to the
// file's bytes.
//
// A UTF-8 file is its own subject: nothing is copied and offsets are the
// same. A code-page file (GBK, GB18030) is decoded character by character,
// walked as the encoding walks it; a unit of bytes that is no character (a
// lead byte with a bad trail byte, a lone lead byte) becomes one byte 0xFF,
// which is no UTF-8 and so is never part of a match, and stays in the file
// as it was. A line end (CR, LF) never pairs with a lead byte before it.
class Utf8Subject {
public:
    explicit Utf8Subject(const Encoding& enc);

    // The subject of `raw` (bytes in the file's encoding); valid, like the
    // offsets below, until the next call and while `raw` stays where it is.
    std::string_view set(std::string_view raw);

    // The offset in `raw` of a character boundary of the subject.
    std::size_t rawOffset(std::size_t subjectOffset) const;

    // True when subject and raw text are the same bytes (a UTF-8 file).
    bool sameBytes() const { return table_ == nullptr; }

    // The decoding of code page 936 (or of a single-byte code page), built once.
    struct Table;

private:
    // A decoding step: the unit of bytes at `p` (n bytes left) and its UTF-8 length.
    std::size_t unitLength(const unsigned char* p, std::size_t n) const;

    const Encoding& enc_;
    const Table* table_ = nullptr;
    std::vector<char, UninitializedAllocator<char>> subject_;
    std::size_t used_ = 0;
    std::string_view raw_;
    // For a text of up to a megabyte: the raw offset of each character, at
    // the subject offset where it starts.
    bool dense_ = false;
    std::vector<std::uint32_t, UninitializedAllocator<std::uint32_t>> rawAt_;
    // For a longer text: (raw offset, subject offset) at least every so many
    // raw bytes, and after every four-byte character, from which rawOffset() walks.
    std::vector<std::pair<std::size_t, std::size_t>> checkpoints_;
    // (raw offset, subject offset) of the last offset mapped: offsets are
    // mostly asked in order, a match's start, its groups, its end.
    mutable std::pair<std::size_t, std::size_t> last_{0, 0};
};

} // namespace textops
