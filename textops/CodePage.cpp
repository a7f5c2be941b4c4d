#include "textops/CodePage.h"

#include <stdexcept>

namespace textops {

namespace {

std::array<unsigned char, 256> identityTable()
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    return t;
}

} // namespace

const CodePage& CodePage::gbk()
{
    static const CodePage cp(936);
    return cp;
}

const CodePage& CodePage::singleByte()
{
    static const CodePage cp(1252);
    return cp;
}

// Built in place: the pair tables point into the object itself.
CodePage::CodePage(int number)
{
    if (number == 936)
        buildCp936();
    else
        buildCp1252();
}

void CodePage::buildCp936()
{
    number_ = 936;
    iconvName_ = "GBK";
    displayName_ = "code page 936 (GBK)";
    fastPath_ = FastPath::Cp936;
    for (int b = 0; b < 256; ++b) {
        const bool lead = b >= 0x81 && b <= 0xFE;
        length_[b] = lead ? 2 : 1;
        // Any other byte ends a character: it is one by itself, or the
        // second byte of a pair.
        endsCharacter_[b] = !lead;
    }
    // A trail byte below 0x40, 0x7F or 0xFF makes a pair that is no character.
    for (int b = 0x40; b <= 0xFE; ++b)
        validTrail_[b] = (b != 0x7F);
    upper1_ = identityTable();
    for (int b = 'a'; b <= 'z'; ++b)
        upper1_[b] = static_cast<unsigned char>(b - 'a' + 'A');

    // The pairs whose small and capital forms both lie in the code page.
    struct Range { unsigned char lead, smallFirst, smallLast, capitalFirst; };
    static constexpr Range ranges[] = {
        {0xA2, 0xA1, 0xAA, 0xF1}, // small Roman numerals
        {0xA3, 0xE1, 0xFA, 0xC1}, // full-width Latin letters
        {0xA6, 0xC1, 0xD8, 0xA1}, // Greek
        {0xA7, 0xD1, 0xF1, 0xA1}, // Cyrillic
    };
    std::size_t n = 0;
    for (const Range& r : ranges) {
        auto& table = trailTables_[n++];
        table = identityTable();
        for (int t = r.smallFirst; t <= r.smallLast; ++t)
            table[t] = static_cast<unsigned char>(t - r.smallFirst + r.capitalFirst);
        upperTrail_[r.lead] = &table;
    }
}

void CodePage::buildCp1252()
{
    number_ = 1252;
    iconvName_ = "CP1252";
    displayName_ = "code page 1252";
    fastPath_ = FastPath::SingleByte;
    length_.fill(1);
    endsCharacter_.fill(true);
    upper1_ = identityTable();
    for (int b = 'a'; b <= 'z'; ++b)
        upper1_[b] = static_cast<unsigned char>(b - 'a' + 'A');
    // Accented small letters and their capitals in code page 1252.
    for (int b = 0xE0; b <= 0xFE; ++b)
        if (b != 0xF7)
            upper1_[b] = static_cast<unsigned char>(b - 0x20);
    upper1_[0x9A] = 0x8A; // s caron
    upper1_[0x9C] = 0x8C; // oe
    upper1_[0x9E] = 0x8E; // z caron
    upper1_[0xFF] = 0x9F; // y diaeresis
}

void CodePage::upperPair(unsigned char& lead, unsigned char& trail) const
{
    if (!validTrail_[trail])
        throw std::invalid_argument("no character of the code page");
    if (const auto* table = upperTrail_[lead])
        trail = (*table)[trail];
}

bool CodePage::isCharacter(const unsigned char* p, std::size_t len) const
{
    return len == 1 || (len == 2 && validTrail_[p[1]]);
}

std::size_t CodePage::upperChar(const unsigned char* p, std::size_t len, unsigned char* out) const
{
    if (len != 2)
        throw std::invalid_argument("no character of the code page");
    out[0] = p[0];
    out[1] = p[1];
    upperPair(out[0], out[1]);
    return 2;
}

} // namespace textops
