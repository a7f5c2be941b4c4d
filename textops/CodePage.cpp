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
    static const CodePage cp = [] {
        CodePage c;
        c.number_ = 936;
        c.hasLeadBytes_ = true;
        for (int b = 0x81; b <= 0xFE; ++b)
            c.lead_[b] = true;
        // A trail byte below 0x40, 0x7F or 0xFF makes a pair that is no character.
        for (int b = 0x40; b <= 0xFE; ++b)
            c.validTrail_[b] = (b != 0x7F);
        c.upper1_ = identityTable();
        for (int b = 'a'; b <= 'z'; ++b)
            c.upper1_[b] = static_cast<unsigned char>(b - 'a' + 'A');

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
            auto& table = c.trailTables_[n++];
            table = identityTable();
            for (int t = r.smallFirst; t <= r.smallLast; ++t)
                table[t] = static_cast<unsigned char>(t - r.smallFirst + r.capitalFirst);
            c.upperTrail_[r.lead] = &table;
        }
        return c;
    }();
    return cp;
}

const CodePage& CodePage::singleByte()
{
    static const CodePage cp = [] {
        CodePage c;
        c.number_ = 1252;
        c.hasLeadBytes_ = false;
        c.upper1_ = identityTable();
        for (int b = 'a'; b <= 'z'; ++b)
            c.upper1_[b] = static_cast<unsigned char>(b - 'a' + 'A');
        // Accented small letters and their capitals in code page 1252.
        for (int b = 0xE0; b <= 0xFE; ++b)
            if (b != 0xF7)
                c.upper1_[b] = static_cast<unsigned char>(b - 0x20);
        c.upper1_[0x9A] = 0x8A; // s caron
        c.upper1_[0x9C] = 0x8C; // oe
        c.upper1_[0x9E] = 0x8E; // z caron
        c.upper1_[0xFF] = 0x9F; // y diaeresis
        return c;
    }();
    return cp;
}

void CodePage::upperPair(unsigned char& lead, unsigned char& trail) const
{
    if (!validTrail_[trail])
        throw std::invalid_argument("no character of the code page");
    if (const auto* table = upperTrail_[lead])
        trail = (*table)[trail];
}

} // namespace textops
