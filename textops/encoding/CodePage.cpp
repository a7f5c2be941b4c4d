// CodePage: the ANSI code pages: 936 (GBK) widened to GB18030, GBK alone, and 1252 for tests.
#include "textops/encoding/CodePage.h"

#include <cerrno>
#include <stdexcept>

#include "textops/encoding/Iconv.h"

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

const CodePage& CodePage::gb18030()
{
    static const CodePage cp(Kind::Gb18030);
    return cp;
}

const CodePage& CodePage::gbk()
{
    static const CodePage cp(Kind::Gbk);
    return cp;
}

const CodePage& CodePage::singleByte()
{
    static const CodePage cp(Kind::Cp1252);
    return cp;
}

// Built in place: the pair tables point into the object itself.
CodePage::CodePage(Kind kind) : kind_(kind)
{
    if (kind == Kind::Cp1252)
        buildCp1252();
    else
        buildCp936();
}

void CodePage::buildCp936()
{
    const bool widened = kind_ == Kind::Gb18030;
    iconvName_ = widened ? "GB18030" : "GBK";
    displayName_ = widened ? "GB18030" : "code page 936 (GBK)";
    fastPath_ = FastPath::Cp936;
    for (int b = 0x81; b <= 0xFE; ++b)
        length_[b] = widened ? kPairOrFour : kPair;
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
    iconvName_ = "CP1252";
    displayName_ = "code page 1252";
    fastPath_ = FastPath::SingleByte;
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

namespace {

// The linear index of a four-byte GB18030 sequence.
unsigned long fourByteIndex(const unsigned char* p)
{
    return (((p[0] - 0x81ul) * 10 + (p[1] - 0x30ul)) * 126 + (p[2] - 0x81ul)) * 10 + (p[3] - 0x30ul);
}

// A four-byte sequence is a character when it stands for a code point: the
// ones up to 0x8431A439 for U+0080 to U+FFFF, and from 0x90308130 to
// 0xE3329A35 for U+10000 to U+10FFFF.
bool isFourByteCharacter(const unsigned char* p)
{
    const unsigned long index = fourByteIndex(p);
    return index <= 39419 || (index >= 189000 && index <= 189000 + 0xFFFFF);
}

} // namespace

bool CodePage::isCharacter(const unsigned char* p, std::size_t len) const
{
    if (len == 1)
        return true;
    if (len == 2)
        return validTrail_[p[1]];
    return len == 4 && kind_ == Kind::Gb18030 && isFourByteCharacter(p);
}

std::size_t CodePage::upperChar(const unsigned char* p, std::size_t len, unsigned char* out) const
{
    if (len == 4 && isCharacter(p, len)) {
        // A four-byte character matches only itself.
        for (std::size_t k = 0; k < 4; ++k)
            out[k] = p[k];
        return 4;
    }
    if (len != 2)
        throw std::invalid_argument("no character of the code page");
    out[0] = p[0];
    out[1] = p[1];
    upperPair(out[0], out[1]);
    return 2;
}

std::vector<std::string> CodePage::upperSources(std::string_view folded) const
{
    std::vector<std::string> sources;
    const auto* f = reinterpret_cast<const unsigned char*>(folded.data());
    if (folded.size() == 1) {
        for (int b = 0; b < 256; ++b)
            if (!isLead(static_cast<unsigned char>(b)) && upper1_[b] == f[0])
                sources.emplace_back(1, static_cast<char>(b));
    } else if (folded.size() == 2 && upperTrail_[f[0]] != nullptr) {
        for (int t = 0; t < 256; ++t)
            if (validTrail_[t] && (*upperTrail_[f[0]])[t] == f[1])
                sources.push_back({static_cast<char>(f[0]), static_cast<char>(t)});
    } else {
        sources.emplace_back(folded);
    }
    return sources;
}

std::string CodePage::toUtf8(std::string_view text) const
{
    std::string out;
    if (kind_ != Kind::Gb18030) {
        Iconv conv("UTF-8", iconvName_);
        std::string_view rest = text;
        if (conv.convert(rest, out) != 0)
            throw TextConversionError(0, text.size() - rest.size());
        return out;
    }
    // GB18030 has no character 0x80, which code page 936 reads as the euro
    // sign: that byte is converted on its own, the runs between in one go.
    Iconv conv("UTF-8", "GB18030");
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t from = 0;
    for (std::size_t i = 0;; ) {
        const bool end = i == text.size();
        if (end || s[i] == 0x80) {
            std::string_view run = text.substr(from, i - from);
            if (conv.convert(run, out) != 0)
                throw TextConversionError(0, i - run.size());
            if (end)
                break;
            out += "\xE2\x82\xAC";
            from = i + 1;
            i += 1;
            continue;
        }
        i += charLength(s + i, text.size() - i);
    }
    return out;
}

std::string CodePage::fromUtf8(std::string_view utf8) const
{
    std::string out;
    Iconv conv(kind_ == Kind::Gb18030 ? "GBK" : iconvName_, "UTF-8");
    std::string_view rest = utf8;
    for (;;) {
        const int err = conv.convert(rest, out);
        if (err == 0)
            return out;
        const std::size_t offset = utf8.size() - rest.size();
        const std::size_t charLen = wellFormedUtf8Length(rest);
        if (err == EINVAL || charLen == 0)
            throw TextConversionError(0, offset);
        std::size_t unused = 0;
        const char32_t c = decodeUtf8(rest, unused);
        if (kind_ != Kind::Gb18030)
            throw TextConversionError(c, offset);
        // A character that code page 936 cannot hold takes its GB18030 form.
        Iconv wide("GB18030", "UTF-8");
        std::string_view one = rest.substr(0, charLen);
        if (wide.convert(one, out) != 0)
            throw TextConversionError(c, offset);
        rest.remove_prefix(charLen);
    }
}

} // namespace textops
