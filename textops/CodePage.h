#pragma once

#include <array>
#include <cstddef>

#include "textops/Encoding.h"

namespace textops {

// An ANSI code page: a table of lead bytes, which two-byte pairs are
// characters at all, and how a character upper-cases. Upper-casing keeps every
// character's length.
class CodePage final : public Encoding {
public:
    // Code page 936 (GBK), the tool's own.
    static const CodePage& gbk();
    // Code page 1252 (Western European), a single-byte code page: no lead bytes.
    static const CodePage& singleByte();

    int number() const { return number_; }
    const char* iconvName() const override { return iconvName_; }
    const char* displayName() const override { return displayName_; }
    const CodePage* codePage() const override { return this; }

    // True when a lead byte followed by `trail` is a character of the code page.
    bool isValidTrail(unsigned char trail) const { return validTrail_[trail]; }

    // Upper-cases the two-byte character lead+trail in place.
    // Throws std::invalid_argument when the pair is no character of the code page.
    void upperPair(unsigned char& lead, unsigned char& trail) const;

    bool isCharacter(const unsigned char* p, std::size_t len) const override;
    std::size_t upperChar(const unsigned char* p, std::size_t len, unsigned char* out) const override;

private:
    explicit CodePage(int number);
    void buildCp936();
    void buildCp1252();

    int number_ = 0;
    const char* iconvName_ = "";
    const char* displayName_ = "";
    std::array<bool, 256> validTrail_{};
    // Two-byte upper-casing: for each lead byte, a table of 256 trail bytes
    // (identity where the character has no capital in the code page).
    // Only the few lead bytes that have small letters get a table.
    std::array<const std::array<unsigned char, 256>*, 256> upperTrail_{};
    std::array<std::array<unsigned char, 256>, 4> trailTables_{};
};

} // namespace textops
