// Iconv: iconv conversions, and the few UTF-8 helpers the encodings share.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace textops {

// One iconv conversion descriptor.
class Iconv {
public:
    // Throws std::runtime_error when the C library cannot convert between the
    // two, FileError (Failure::TooManyOpenFiles) when the process or the
    // system has no descriptor left to load the conversion with.
    Iconv(const char* to, const char* from);
    ~Iconv();
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts as much of `in` as it can, appending to `out`; `in` is left at
    // the first byte that could not be converted (empty when all was). Returns
    // 0, EILSEQ (bytes that are no text, or a character the target cannot
    // hold) or EINVAL (an incomplete sequence at the end).
    int convert(std::string_view& in, std::string& out);

private:
    iconv_t cd_;
};

// Loads the conversion from `from` to `to` now, where the C library has it,
// and keeps it loaded for the life of the process; nothing is thrown. Loading
// a conversion takes a descriptor, which many files open at once may leave
// none of at the moment it is first needed.
void keepConversionLoaded(const char* to, const char* from);

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// when it starts with bytes that are no UTF-8 character.
std::size_t wellFormedUtf8Length(std::string_view text);

// The code point of the UTF-8 sequence at the start of `text` (which is well
// formed), and its length.
char32_t decodeUtf8(std::string_view text, std::size_t& length);
// Appends the UTF-8 form of a code point.
void appendUtf8(char32_t c, std::string& out);

} // namespace textops
