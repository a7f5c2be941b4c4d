// Utf8Subject: a line or a file as a regular expression sees it, in UTF-8, with its offsets mapped back to the file's bytes.
#include "textops/search/Utf8Subject.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "textops/encoding/CodePage.h"

namespace textops {

namespace {

constexpr std::size_t kCheckpointEvery = 256;
// Texts up to this long map every character's offset (four bytes a
// character); longer ones (a whole file) keep checkpoints.
constexpr std::size_t kDenseUpTo = 1 << 20;
// The stand-in for a unit of bytes that is no character: no UTF-8 byte.
constexpr char kNoCharacter = '\xFF';

// UTF-8 of up to three bytes packed with its length (in the top byte); 0 for none.
std::uint32_t pack(const std::string& utf8)
{
    if (utf8.empty() || utf8.size() > 3)
        return 0;
    std::uint32_t v = static_cast<std::uint32_t>(utf8.size()) << 24;
    for (std::size_t k = 0; k < utf8.size(); ++k)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[k])) << (8 * k);
    return v;
}

std::size_t packedLength(std::uint32_t v)
{
    return v == 0 ? 1 : v >> 24;
}

} // namespace

struct Utf8Subject::Table {
    // Bytes that are characters alone, and two-byte characters by lead byte
    // (0x81 to 0xFE) and trail byte: their UTF-8, packed.
    std::array<std::uint32_t, 256> single{};
    std::vector<std::uint32_t> pair;
    bool pairs = false;

    // Each unit through the encoding's own conversion, so that the subject is
    // exactly the text that the encoding reads.
    explicit Table(const Encoding& enc)
    {
        auto decode = [&](std::string_view unit) -> std::uint32_t {
            try {
                return pack(enc.toUtf8(unit));
            } catch (const TextConversionError&) {
                return 0;
            }
        };
        for (int b = 0; b < 0x80; ++b)
            single[b] = (1u << 24) | static_cast<std::uint32_t>(b);
        for (int b = 0x80; b < 0x100; ++b) {
            const char c = static_cast<char>(b);
            if (!enc.isLead(static_cast<unsigned char>(b)))
                single[b] = decode(std::string_view(&c, 1));
        }
        pairs = enc.hasLeadBytes();
        if (!pairs)
            return;
        pair.assign(126 * 256, 0);
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const unsigned char bytes[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
                if (enc.isCharacter(bytes, 2))
                    pair[(lead - 0x81) * 256 + trail] = decode(std::string_view(reinterpret_cast<const char*>(bytes), 2));
            }
    }
};

namespace {

const Utf8Subject::Table* tableFor(const Encoding& enc)
{
    if (enc.fastPath() == Encoding::FastPath::Utf8)
        return nullptr;
    // One table for each encoding, made the first time a file needs it.
    static std::mutex mutex;
    static std::vector<std::pair<const Encoding*, std::unique_ptr<Utf8Subject::Table>>> tables;
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& t : tables)
        if (t.first == &enc)
            return t.second.get();
    tables.emplace_back(&enc, std::make_unique<Utf8Subject::Table>(enc));
    return tables.back().second.get();
}

} // namespace

Utf8Subject::Utf8Subject(const Encoding& enc) : enc_(enc), table_(tableFor(enc))
{
}

std::size_t Utf8Subject::unitLength(const unsigned char* p, std::size_t n) const
{
    if (*p < 0x80 || !enc_.isLead(*p))
        return 1;
    // A line end is never the trail byte of a lead byte before it.
    if (n < 2 || p[1] == '\r' || p[1] == '\n')
        return 1;
    return enc_.charLength(p, n);
}

std::string_view Utf8Subject::set(std::string_view raw)
{
    raw_ = raw;
    last_ = {0, 0};
    if (table_ == nullptr)
        return raw;
    checkpoints_.clear();
    // At most three bytes of UTF-8 for each byte (the euro sign from 0x80),
    // and room to store four at once.
    if (subject_.size() < raw.size() * 3 + 4)
        subject_.resize(raw.size() * 3 + 4);
    // A line (most texts) keeps the raw offset of every character it decodes;
    // a longer text keeps checkpoints to walk from.
    dense_ = raw.size() <= kDenseUpTo;
    if (dense_ && rawAt_.size() < raw.size() * 3 + 1)
        rawAt_.resize(raw.size() * 3 + 1);
    char* out = subject_.data();
    std::uint32_t* at = rawAt_.data();
    std::size_t o = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    const std::size_t n = raw.size();
    std::size_t next = 0; // the next checkpoint is due here
    for (std::size_t i = 0; i < n;) {
        if (!dense_ && i >= next) {
            checkpoints_.emplace_back(i, o);
            next = i + kCheckpointEvery;
        }
        if (p[i] < 0x80) {
            // A run of ASCII as it is, up to the next checkpoint.
            const std::size_t stop = dense_ ? n : std::min(n, next);
            std::size_t j = i;
            while (j < stop && p[j] < 0x80)
                ++j;
            std::memcpy(out + o, p + i, j - i);
            if (dense_)
                for (std::size_t k = i; k < j; ++k)
                    at[o + k - i] = static_cast<std::uint32_t>(k);
            o += j - i;
            i = j;
            continue;
        }
        if (dense_)
            at[o] = static_cast<std::uint32_t>(i);
        const std::size_t len = unitLength(p + i, n - i);
        if (len <= 2) {
            const std::uint32_t v = len == 1 ? table_->single[p[i]] : table_->pair[(p[i] - 0x81) * 256 + p[i + 1]];
            if (v == 0) {
                out[o++] = kNoCharacter;
            } else {
                const std::uint32_t bytes = v & 0xFFFFFF; // little-endian: the first byte is the lowest
                std::memcpy(out + o, &bytes, 4);
                o += v >> 24;
            }
            i += len;
            continue;
        }
        // A four-byte GB18030 character: rare, converted on its own; the
        // walk back never crosses one (a checkpoint follows it).
        std::string utf8;
        if (enc_.isCharacter(p + i, len)) {
            try {
                utf8 = enc_.toUtf8(raw.substr(i, len));
            } catch (const TextConversionError&) {
                utf8.clear();
            }
        }
        if (utf8.empty() || utf8.size() > 4) {
            out[o++] = kNoCharacter;
        } else {
            std::memcpy(out + o, utf8.data(), utf8.size());
            o += utf8.size();
        }
        i += len;
        if (!dense_) {
            checkpoints_.emplace_back(i, o);
            next = i + kCheckpointEvery;
        }
    }
    used_ = o;
    return std::string_view(subject_.data(), used_);
}

std::size_t Utf8Subject::rawOffset(std::size_t subjectOffset) const
{
    if (table_ == nullptr)
        return subjectOffset;
    if (subjectOffset >= used_)
        return raw_.size();
    if (dense_)
        return rawAt_[subjectOffset];
    // The last checkpoint at or before the offset, then unit by unit.
    auto it = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), subjectOffset,
                               [](std::size_t s, const std::pair<std::size_t, std::size_t>& c) { return s < c.second; });
    --it; // the first checkpoint is at offset 0
    std::size_t r = it->first;
    std::size_t s = it->second;
    if (last_.second <= subjectOffset && last_.second > s) {
        r = last_.first;
        s = last_.second;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(raw_.data());
    const std::size_t n = raw_.size();
    while (s < subjectOffset && r < n) {
        const std::size_t len = unitLength(p + r, n - r);
        if (len == 1)
            s += packedLength(table_->single[p[r]]);
        else
            s += packedLength(table_->pair[(p[r] - 0x81) * 256 + p[r + 1]]);
        r += len;
    }
    last_ = {r, s};
    return r;
}

} // namespace textops
