#include "textops/LineReplacer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "textops/CodePage.h"
#include "textops/MbText.h"

namespace textops {

namespace {

[[noreturn]] void rejectCharacter()
{
    throw std::invalid_argument("no character of the encoding");
}

// The search text as the line's copy is searched: upper-cased when case is ignored.
std::string searchedForm(std::string_view find, bool matchCase, const Encoding& enc)
{
    if (find.empty())
        throw std::invalid_argument("empty search text");
    std::string text(find);
    if (!matchCase)
        upper(text, enc);
    return text;
}

} // namespace

LineReplacer::LineReplacer(std::string_view find, std::string_view replace, bool matchCase, const Encoding& enc)
    : enc_(enc), matchCase_(matchCase), find_(searchedForm(find, matchCase, enc)), replace_(replace), search_(find_),
      anchor_(find_, enc), fixedLength_(matchCase || enc.upperKeepsLength()),
      fourByte_(enc.codePage() != nullptr && enc.codePage()->hasFourByteCharacters())
{
    minMatch_ = fixedLength_ ? find_.size() : anchor_.minMatchLength();
    maxMatch_ = fixedLength_ ? find_.size() : anchor_.maxMatchLength();
}

bool LineReplacer::characterOk(const unsigned char* p, std::size_t len) const
{
    return (len == 1 && p[0] < 0x80) || enc_.isCharacter(p, len);
}

void LineReplacer::walkChar()
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(rest_.data()) + r_;
    const std::size_t len = enc_.charLength(p, rest_.size() - r_);
    out_.append(rest_, r_, len);
    charLen_.push_back(static_cast<unsigned char>(len));
    charLen_.insert(charLen_.end(), len - 1, 0);
    if (!matchCase_ && fixedLength_) {
        if (len == 1) {
            outUpper_.push_back(static_cast<char>(enc_.upperByte(*p)));
        } else {
            unsigned char u[4];
            enc_.upperChar(p, len, u);
            outUpper_.append(reinterpret_cast<const char*>(u), len);
        }
    }
    r_ += len;
}

// The length of the match that starts at `pos` of `text`, or 0. Every
// character of the line was checked before: none is rejected here.
std::size_t LineReplacer::matchLengthAt(std::string_view text, std::size_t pos) const
{
    const std::size_t f = find_.size();
    if (text.size() - pos < minMatch_)
        return 0;
    if (matchCase_)
        return std::memcmp(text.data() + pos, find_.data(), f) == 0 ? f : 0;
    std::size_t consumed = 0;
    if (foldedPrefix(text.substr(pos), find_, enc_, &consumed) != FoldedPrefix::Match)
        return 0;
    // Where lengths are kept, a match is as long as the search text, which
    // may end inside a character of the line (it ends with a lead byte).
    return fixedLength_ ? f : consumed;
}

// The next place at or after `from` in rest_ where a match may start. Where
// matches are as long as the search text, a place to look at closely;
// otherwise a match already found, of pendingLen_ bytes.
std::size_t LineReplacer::nextCandidate(std::size_t from)
{
    const std::size_t n = rest_.size();
    if (matchCase_) {
        const char* hit = search_.find(rest_.data() + from, n - from);
        return hit ? static_cast<std::size_t>(hit - rest_.data()) : n;
    }
    if (fixedLength_)
        return anchor_.next(rest_.data(), n, from);
    if (n - from < minMatch_)
        return n;
    const bool utf8 = enc_.fastPath() == Encoding::FastPath::Utf8;
    std::size_t at = from + anchor_.minBefore();
    for (;;) {
        const std::size_t hit = anchor_.nextHit(rest_.data(), n, at);
        if (hit >= n)
            return n;
        const std::size_t low = std::max(from, hit >= anchor_.maxBefore() ? hit - anchor_.maxBefore() : 0);
        const std::size_t high = hit - anchor_.minBefore();
        for (std::size_t start = low; start <= high; ++start) {
            // In UTF-8 a continuation byte never starts a character.
            if (utf8 && (static_cast<unsigned char>(rest_[start]) & 0xC0) == 0x80)
                continue;
            if ((pendingLen_ = matchLengthAt(rest_, start)) != 0)
                return start;
        }
        at = hit + 1;
    }
}

// The fast way through the rest of the line: jump from one possible match
// start to the next, walking the characters in between in one tight loop.
// Returns true with rest_[r_..] starting with a match of matchLen_ bytes on a
// boundary, false when the rest of the line holds none.
bool LineReplacer::scanRest()
{
    const std::size_t n = rest_.size();
    const unsigned char* s = reinterpret_cast<const unsigned char*>(rest_.data());
    for (;;) {
        const std::size_t c = nextCandidate(r_);
        if (c >= n || n - c < minMatch_)
            return false;
        const std::size_t start = r_;
        const std::size_t base = out_.size();
        // The last character may reach up to 3 bytes past the candidate.
        charLen_.resize(base + (c - start) + 4);
        unsigned char* len = charLen_.data() + base - start;
        std::size_t k = start;
        while (k < c) {
            const std::size_t l = enc_.charLength(s + k, n - k);
            len[k] = static_cast<unsigned char>(l);
            for (std::size_t t = 1; t < l; ++t)
                len[k + t] = 0;
            k += l;
        }
        charLen_.resize(base + (k - start));
        out_.append(rest_, start, k - start);
        // The upper-cased copy of these bytes is only made when a splice
        // needs it (foldBack): most of them are never looked at again.
        if (!matchCase_ && fixedLength_)
            outUpper_.resize(base + (k - start));
        r_ = k;
        if (k == c) {
            if (!fixedLength_) {
                matchLen_ = pendingLen_;
                return true;
            }
            if ((matchLen_ = matchLengthAt(rest_, c)) != 0)
                return true;
            if (enc_.isLead(s[c]) && c + 1 >= n)
                return false; // a lead byte alone at the end: the search stops
            walkChar();
        }
        // Otherwise the candidate was inside a character: go on after it.
    }
}

// Writes `bytes` just before r_, in the space of bytes already walked; when
// there is too little of it, the rest is moved up behind fresh room, as much
// as the rest is long, so that moving is rare.
void LineReplacer::prepend(std::string_view bytes)
{
    const std::size_t m = bytes.size();
    if (m == 0)
        return;
    if (r_ < m) {
        const std::size_t room = m + (rest_.size() - r_) + 64;
        std::string grown(room, '\0');
        grown.append(rest_, r_, std::string::npos);
        rest_.swap(grown);
        r_ = room;
    }
    r_ -= m;
    std::memcpy(rest_.data() + r_, bytes.data(), m);
}

// After a splice the line's characters from the splice point on may fall
// differently. The loop being mirrored upper-cases the whole new line, so every
// character that is none of the encoding must be found now, not only when the
// search gets there. The walk from the splice point covers the inserted bytes;
// after them the bytes are the old line's, whose characters were all valid, and
// a second walk from there, where the old line had a boundary, shows where the
// two walks meet again: from there on they are the same.
void LineReplacer::checkSpliceJunction(std::size_t inserted)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(rest_.data());
    const std::size_t n = rest_.size();
    const std::size_t old = r_ + inserted;
    std::size_t k = r_;
    while (k < old) {
        const std::size_t l = enc_.charLength(s + k, n - k);
        if (!characterOk(s + k, l))
            rejectCharacter();
        k += l;
    }
    std::size_t o = old;
    while (k != o && k < n) {
        if (o < k) {
            o += enc_.charLength(s + o, n - o);
        } else {
            const std::size_t l = enc_.charLength(s + k, n - k);
            if (!characterOk(s + k, l))
                rejectCharacter();
            k += l;
        }
    }
}

void LineReplacer::splice(std::size_t i, std::size_t len)
{
    if (++count_ > maxPasses_)
        throw ReplaceLimitError();
    // Replacing the match by the same bytes gives the same line, in which the
    // same first match would be found again, for ever.
    if (replace_.size() == len && std::memcmp(out_.data() + i, replace_.data(), len) == 0)
        throw ReplaceLimitError();

    // Hand back what was walked from i on: the match and any byte after it.
    const std::size_t after = out_.size() - (i + len);
    r_ -= out_.size() - i;
    r_ += len;
    out_.resize(i);
    charLen_.resize(i);
    if (!matchCase_ && fixedLength_)
        outUpper_.resize(i);
    prepend(replace_);
    std::size_t inserted = replace_.size() + after;

    // A pair of a lead byte and a digit just before the splice joins the new
    // bytes into one four-byte character when they begin with a lead byte and
    // a digit: the walk must go through it again.
    std::size_t walkFrom = i;
    if (fourByte_ && i >= 2 && charLen_[i - 2] == 2) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(out_.data()) + i - 2;
        const unsigned char* q = reinterpret_cast<const unsigned char*>(rest_.data()) + r_;
        const std::size_t left = rest_.size() - r_;
        if (p[1] >= 0x30 && p[1] <= 0x39 && left >= 2 && enc_.isLead(q[0]) && q[1] >= 0x30 && q[1] <= 0x39) {
            prepend(std::string_view(out_.data() + i - 2, 2));
            walkFrom = i - 2;
            out_.resize(walkFrom);
            charLen_.resize(walkFrom);
            if (!matchCase_ && fixedLength_)
                outUpper_.resize(walkFrom);
            inserted += 2;
        }
    }

    if (out_.size() + (rest_.size() - r_) > maxLength_)
        throw ReplaceLimitError();
    if (!matchCase_)
        checkSpliceJunction(inserted);

    // The text before the splice is unchanged and held no match, so the next
    // match starts at the earliest boundary from which it can reach the new bytes.
    std::size_t j = walkFrom >= maxMatch_ - 1 ? walkFrom - (maxMatch_ - 1) : 0;
    while (j < walkFrom && charLen_[j] == 0)
        ++j;
    resume_ = j;
    tailStart_ = walkFrom;
    if (!matchCase_ && fixedLength_)
        foldBack(j, walkFrom);
}

// Fills the upper-cased copy of out_[from, to), `from` being a boundary.
void LineReplacer::foldBack(std::size_t from, std::size_t to)
{
    for (std::size_t q = from; q < to;) {
        const std::size_t len = charLen_[q];
        if (len == 1) {
            outUpper_[q] = static_cast<char>(enc_.upperByte(static_cast<unsigned char>(out_[q])));
        } else {
            unsigned char u[4];
            enc_.upperChar(reinterpret_cast<const unsigned char*>(out_.data()) + q, len, u);
            std::memcpy(outUpper_.data() + q, u, len);
        }
        q += len;
    }
}

std::int64_t LineReplacer::apply(std::string& line)
{
    const std::size_t n0 = line.size();
    const std::size_t f = find_.size();
    if (!matchCase_ && hasInvalidCharacter(line, enc_))
        rejectCharacter();
    if (n0 < minMatch_)
        return 0;

    const std::size_t growth = replace_.size() > minMatch_ ? replace_.size() - minMatch_ : 0;
    const std::size_t naive = n0 + (n0 / std::max<std::size_t>(minMatch_, 1)) * growth;
    maxPasses_ = limits_.maxPasses >= 0 ? limits_.maxPasses : static_cast<std::int64_t>(16 * n0 + (std::size_t{1} << 20));
    maxLength_ = limits_.maxLength >= 0 ? static_cast<std::size_t>(limits_.maxLength) : 2 * naive + (std::size_t{64} << 20);

    rest_.assign(line);
    r_ = 0;
    out_.clear();
    outUpper_.clear();
    charLen_.clear();
    tailStart_ = 0;
    count_ = 0;

    const char first = find_[0];
    std::size_t i = 0;
    for (;;) {
        if (i >= tailStart_) {
            // Hand the bytes walked ahead back and take the fast way.
            r_ -= out_.size() - i;
            out_.resize(i);
            charLen_.resize(i);
            if (!matchCase_ && fixedLength_)
                outUpper_.resize(i);
            if (!scanRest())
                break;
            i = out_.size();
            while (out_.size() < i + matchLen_)
                walkChar();
            splice(i, matchLen_);
            i = resume_;
            continue;
        }
        // Just before a splice: the characters are in out_ already.
        while (out_.size() < i + maxMatch_ && r_ < rest_.size())
            walkChar();
        if (out_.size() < i + minMatch_)
            break; // fewer bytes remain than a match takes
        std::size_t len = 0;
        if (!fixedLength_) {
            len = matchLengthAt(out_, i);
        } else {
            const std::string& work = matchCase_ ? out_ : outUpper_;
            if (work[i] == first && std::memcmp(work.data() + i, find_.data(), f) == 0)
                len = f;
        }
        if (len != 0) {
            splice(i, len);
            i = resume_;
            continue;
        }
        const unsigned char charLen = charLen_[i];
        if (charLen == 1 && enc_.isLead(static_cast<unsigned char>(out_[i])) && i + 1 == out_.size() &&
            r_ == rest_.size())
            break; // a lead byte alone at the end of the line
        i += charLen;
    }

    if (count_ != 0) {
        line.assign(out_);
        line.append(rest_, r_, std::string::npos);
    }
    return count_;
}

} // namespace textops
