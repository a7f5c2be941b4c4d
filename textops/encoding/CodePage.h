// CodePage: the ANSI code pages: 936 (GBK) widened to GB18030, GBK alone, and 1252 for tests.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "textops/encoding/Encoding.h"

namespace textops {

// An ANSI code page: a table of lead bytes, which two-byte pairs are
// characters at all, and how a character upper-cases. Upper-casing keeps every
// character's length.
class CodePage final : public Encoding {
public:
    // Code page 936 widened to GB18030, the tool's own: the classic rules of
    // code page 936 for its one- and two-byte characters, and GB18030's
    // four-byte characters (lead, 0x30-0x39, lead, 0x30-0x39) on top, which
    // upper-case to themselves. Files that are not UTF-8 are read this way.
    static const CodePage& gb18030();
    // Code page 936 (GBK) alone, with its classic rules: no four-byte characters.
    static const CodePage& gbk();
    // Code page 1252 (Western European), a single-byte code page: no lead bytes.
    static const CodePage& singleByte();

    const char* iconvName() const override { return iconvName_; }
    const char* displayName() const override { return displayName_; }
    const CodePage* codePage() const override { return this; }

    // True for code page 936 widened to GB18030.
    bool hasFourByteCharacters() const { return kind_ == Kind::Gb18030; }

    // Upper-cases the two-byte character lead+trail in place.
    // Throws std::invalid_argument when the pair is no character of the code page.
    void upperPair(unsigned char& lead, unsigned char& trail) const;

    bool isCharacter(const unsigned char* p, std::size_t len) const override;
    std::size_t upperChar(const unsigned char* p, std::size_t len, unsigned char* out) const override;
    std::vector<std::string> upperSources(std::string_view folded) const override;
    std::string toUtf8(std::string_view text) const override;
    std::string fromUtf8(std::string_view utf8) const override;

private:
    enum class Kind { Gb18030, Gbk, Cp1252 };
    explicit CodePage(Kind kind);
    void buildCp936();
    void buildCp1252();

    Kind kind_;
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
