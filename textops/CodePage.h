#pragma once

#include <array>
#include <cstdint>

namespace textops {

// The byte-level rules of one ANSI code page: which bytes are lead bytes, which
// two-byte pairs are characters at all, and how a character upper-cases.
// Nothing here consults the C library's locale.
class CodePage {
public:
    // Code page 936 (GBK), the tool's own.
    static const CodePage& gbk();
    // Code page 1252 (Western European), a single-byte code page: no lead bytes.
    static const CodePage& singleByte();

    int number() const { return number_; }
    bool hasLeadBytes() const { return hasLeadBytes_; }
    bool isLead(unsigned char b) const { return lead_[b]; }
    // True when a lead byte followed by `trail` is a character of the code page.
    bool isValidTrail(unsigned char trail) const { return validTrail_[trail]; }
    unsigned char upperByte(unsigned char b) const { return upper1_[b]; }

    // Upper-cases the two-byte character lead+trail in place.
    // Throws std::invalid_argument when the pair is no character of the code page.
    void upperPair(unsigned char& lead, unsigned char& trail) const;

private:
    CodePage() = default;

    int number_ = 0;
    bool hasLeadBytes_ = false;
    std::array<bool, 256> lead_{};
    std::array<bool, 256> validTrail_{};
    std::array<unsigned char, 256> upper1_{};
    // Two-byte upper-casing: for each lead byte, a table of 256 trail bytes
    // (identity where the character has no capital in the code page).
    // Only the few lead bytes that have small letters get a table.
    std::array<const std::array<unsigned char, 256>*, 256> upperTrail_{};
    std::array<std::array<unsigned char, 256>, 4> trailTables_{};
};

} // namespace textops
