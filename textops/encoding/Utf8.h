// Utf8: UTF-8 as an encoding of the text rules, with Unicode's one-to-one case mapping.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "textops/encoding/Encoding.h"

namespace textops {

// UTF-8, the encoding of most text files on this system. A character is a
// well-formed sequence of 1 to 4 bytes; any other byte stands alone and is no
// character. Upper-casing is Unicode's one-to-one (simple) case mapping, which
// can change a character's byte length ("ſ" becomes "S").
class Utf8 final : public Encoding {
public:
    static const Utf8& encoding();

    const char* iconvName() const override { return "UTF-8"; }
    const char* displayName() const override { return "UTF-8"; }

    bool isCharacter(const unsigned char* p, std::size_t len) const override;
    std::size_t upperChar(const unsigned char* p, std::size_t len, unsigned char* out) const override;
    std::vector<std::string> upperSources(std::string_view folded) const override;
    std::string toUtf8(std::string_view text) const override;
    std::string fromUtf8(std::string_view utf8) const override;

private:
    Utf8();
};

// The length of the well-formed UTF-8 at the start of `text`: text.size()
// when all of it is well formed.
std::size_t validUtf8Prefix(std::string_view text);

// True when `tail` is the start of a well-formed UTF-8 sequence that the end
// of a piece of text cut off (the rest may come in the next piece).
bool isCutUtf8(std::string_view tail);

} // namespace textops
