// LineReplacer: every occurrence of a fixed text replaced in one line, searched again after each splice, with the bound on loops that never end.
#include "textops/search/LineReplacer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "textops/MbText.h"
#include "textops/encoding/CodePage.h"

namespace textops {

namespace {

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
    onePass_ = replacementHoldsFind();
}

std::int64_t LineReplacer::defaultMaxPasses(std::size_t length)
{
    const auto n = static_cast<std::int64_t>(length);
    // A loop of swaps that keep the length (each pass moves one character one
    // place) takes up to a quarter of the length squared passes.
    const std::int64_t swaps = length <= (std::size_t{16} << 10) ? n * n / 4 : 0;
    return std::max(16 * n, swaps) + (std::int64_t{1} << 20);
}

// Whether the replacement holds the search text, compared as a line is: on
// the replacement's own character boundaries, both upper-cased when case is
// ignored. Searched again after every splice, a line with a match would then
// never be done; such a replacement is made in one pass instead. A
// replacement that upper-casing rejects holds nothing it could be compared by.
bool LineReplacer::replacementHoldsFind() const
{
    std::string r = replace_;
    if (!matchCase_) {
        if (hasInvalidCharacter(r, enc_))
            return false;
        upper(r, enc_);
    }
    return textops::find(r, find_, enc_) >= 0;
}

bool LineReplacer::characterOk(const unsigned char* p, std::size_t len) const
{
    return (len == 1 && p[0] < 0x80) || enc_.isCharacter(p, len);
}

// The length of the walked character that starts at `k`.
std::size_t LineReplacer::charLengthAt(std::size_t k) const
{
    std::size_t len = 1;
    while (k + len < outLen_ && !isStart(k + len))
        ++len;
    return len;
}

void LineReplacer::reserve(std::size_t capacity)
{
    char* p = static_cast<char*>(std::realloc(buf_.get(), capacity));
    if (p == nullptr)
        throw std::bad_alloc();
    (void)buf_.release();
    buf_.reset(p);
    cap_ = capacity;
    starts_.resize(capacity / 64 + 1);
}

void LineReplacer::walkChar()
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(buf_.get()) + r_;
    const std::size_t len = enc_.charLength(p, end_ - r_);
    if (outLen_ != r_) {
        char* to = buf_.get() + outLen_;
        for (std::size_t t = 0; t < len; ++t)
            to[t] = static_cast<char>(p[t]);
    }
    markChar(outLen_, len);
    outLen_ += len;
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

// The next place at or after `from` in the text not walked yet where a match
// may start. Where matches are as long as the search text, a place to look at
// closely; otherwise a match already found, of pendingLen_ bytes.
std::size_t LineReplacer::nextCandidate(std::size_t from)
{
    const char* b = buf_.get();
    const std::size_t n = end_;
    if (matchCase_) {
        const char* hit = search_.find(b + from, n - from);
        return hit ? static_cast<std::size_t>(hit - b) : n;
    }
    if (fixedLength_)
        return anchor_.next(b, n, from);
    if (n - from < minMatch_)
        return n;
    const bool utf8 = enc_.fastPath() == Encoding::FastPath::Utf8;
    const std::string_view text(b, n);
    if (anchor_.fixedDistances()) {
        // Every match is as long and starts a fixed distance before the anchors.
        for (std::size_t start = anchor_.next(b, n, from); start < n; start = anchor_.next(b, n, start + 1)) {
            if (utf8 && (static_cast<unsigned char>(b[start]) & 0xC0) == 0x80)
                continue;
            if ((pendingLen_ = matchLengthAt(text, start)) != 0)
                return start;
        }
        return n;
    }
    std::size_t at = from + anchor_.minBefore();
    for (;;) {
        const std::size_t hit = anchor_.nextHit(b, n, at);
        if (hit >= n)
            return n;
        const std::size_t low = std::max(from, hit >= anchor_.maxBefore() ? hit - anchor_.maxBefore() : 0);
        const std::size_t high = hit - anchor_.minBefore();
        for (std::size_t start = low; start <= high; ++start) {
            // In UTF-8 a continuation byte never starts a character.
            if (utf8 && (static_cast<unsigned char>(b[start]) & 0xC0) == 0x80)
                continue;
            if ((pendingLen_ = matchLengthAt(text, start)) != 0)
                return start;
        }
        at = hit + 1;
    }
}

// The fast way through the rest of the line: jump from one possible match
// start to the next, walking the characters in between in one tight loop.
// Returns true with the text not walked yet starting with a match of
// matchLen_ bytes on a boundary, false when it holds none.
bool LineReplacer::scanRest()
{
    const std::size_t n = end_;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(buf_.get());
    for (;;) {
        const std::size_t c = nextCandidate(std::max(r_, skipTo_));
        if (c >= n || n - c < minMatch_)
            return false;
        const std::size_t start = r_;
        const std::size_t base = outLen_;
        std::size_t k = start;
        // The starts are gathered a word of 64 at a time; the bits of the
        // first word below `base` stay as they are.
        std::size_t word = base >> 6;
        std::uint64_t bits = starts_[word] & ((std::uint64_t{1} << (base & 63)) - 1);
        while (k < c) {
            const std::size_t pos = base + (k - start);
            if ((pos >> 6) != word) {
                starts_[word] = bits;
                for (++word; word < (pos >> 6); ++word)
                    starts_[word] = 0;
                bits = 0;
            }
            bits |= std::uint64_t{1} << (pos & 63);
            k += enc_.charLength(s + k, n - k);
        }
        starts_[word] = bits;
        // A character that reaches into the next word leaves no start there.
        const std::size_t endPos = base + (k - start);
        if ((endPos >> 6) != word && (endPos >> 6) < starts_.size())
            starts_[endPos >> 6] = 0;
        if (base != start)
            std::memmove(buf_.get() + base, s + start, k - start);
        outLen_ = base + (k - start);
        r_ = k;
        if (k == c) {
            if (!fixedLength_) {
                matchLen_ = pendingLen_;
                return true;
            }
            if ((matchLen_ = matchLengthAt(std::string_view(buf_.get(), n), c)) != 0)
                return true;
            if (enc_.isLead(s[c]) && c + 1 >= n)
                return false; // a lead byte alone at the end: the search stops
            walkChar();
        }
        // Otherwise the candidate was inside a character: go on after it.
    }
}

// Hands the walked bytes from `from` on back, in front of the text not walked yet.
void LineReplacer::handBack(std::size_t from)
{
    const std::size_t h = outLen_ - from;
    if (outLen_ != r_)
        std::memmove(buf_.get() + r_ - h, buf_.get() + from, h);
    r_ -= h;
    outLen_ = from;
}

// Makes the gap at least `m` bytes wide: the text not walked yet moves to the
// end of the buffer, which grows by a quarter of the line when it must, so
// that moving is rare.
void LineReplacer::openGap(std::size_t m)
{
    if (r_ - outLen_ >= m)
        return;
    const std::size_t restLen = end_ - r_;
    const std::size_t lineLen = outLen_ + restLen;
    if (cap_ - lineLen < m + 64)
        reserve(lineLen + m + 64 + lineLen / 4);
    const std::size_t to = cap_ - restLen;
    std::memmove(buf_.get() + to, buf_.get() + r_, restLen);
    r_ = to;
    end_ = cap_;
}

// Writes `m` bytes just before the text not walked yet, into the gap.
void LineReplacer::prepend(const char* bytes, std::size_t m)
{
    if (m == 0)
        return;
    openGap(m);
    r_ -= m;
    std::memmove(buf_.get() + r_, bytes, m);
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
    const unsigned char* s = reinterpret_cast<const unsigned char*>(buf_.get());
    const std::size_t n = end_;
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
    if (replace_.size() == len && std::memcmp(buf_.get() + i, replace_.data(), len) == 0)
        throw ReplaceLimitError();

    // Hand back what was walked after the match, and drop the match.
    const std::size_t after = outLen_ - (i + len);
    handBack(i + len);
    outLen_ = i;
    prepend(replace_.data(), replace_.size());
    std::size_t inserted = replace_.size() + after;

    // A pair of a lead byte and a digit just before the splice joins the new
    // bytes into one four-byte character when they begin with a lead byte and
    // a digit: the walk must go through it again.
    std::size_t walkFrom = i;
    if (fourByte_ && i >= 2 && isStart(i - 2) && !isStart(i - 1)) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(buf_.get()) + i - 2;
        const unsigned char* q = reinterpret_cast<const unsigned char*>(buf_.get()) + r_;
        const std::size_t left = end_ - r_;
        if (p[1] >= 0x30 && p[1] <= 0x39 && left >= 2 && enc_.isLead(q[0]) && q[1] >= 0x30 && q[1] <= 0x39) {
            handBack(i - 2);
            walkFrom = i - 2;
            inserted += 2;
        }
    }

    // In UTF-8 a lead byte just before the splice that was walked alone (its
    // sequence was cut short) can take the new bytes into one character with
    // it: the walk must start again at it.
    if (enc_.fastPath() == Encoding::FastPath::Utf8 && walkFrom == i) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(buf_.get());
        for (std::size_t p = i >= 3 ? i - 3 : 0; p < i; ++p) {
            const std::size_t wanted = b[p] < 0xC0 ? 1 : b[p] < 0xE0 ? 2 : b[p] < 0xF0 ? 3 : 4;
            if (isStart(p) && charLengthAt(p) == 1 && p + wanted > i) {
                handBack(p);
                walkFrom = p;
                inserted += i - p;
                break;
            }
        }
    }

    if (outLen_ + (end_ - r_) > maxLength_)
        throw ReplaceLimitError();
    if (!matchCase_)
        checkSpliceJunction(inserted);

    // The text before the splice is unchanged and held no match, so the next
    // match starts at the earliest boundary from which it can reach the new bytes.
    std::size_t j = walkFrom >= maxMatch_ - 1 ? walkFrom - (maxMatch_ - 1) : 0;
    while (j < walkFrom && !isStart(j))
        ++j;
    resume_ = j;
    tailStart_ = walkFrom;
}

std::int64_t LineReplacer::apply(std::string& line)
{
    const std::int64_t count = run(line);
    if (count != 0) {
        const auto [walked, rest] = result();
        std::string replaced;
        replaced.reserve(walked.size() + rest.size());
        replaced.append(walked);
        replaced.append(rest);
        line.swap(replaced);
    }
    return count;
}

std::int64_t LineReplacer::run(std::string_view text, std::string_view tail, bool checked, std::size_t noMatchBefore)
{
    const std::size_t n0 = text.size() + tail.size();
    // Room for the line and a gap; what a very long line took is given back.
    const std::size_t wanted = n0 + n0 / 8 + 64;
    if (cap_ < n0 + 64 || (cap_ > (std::size_t{16} << 20) && cap_ / 4 > wanted))
        reserve(wanted);
    if (!text.empty())
        std::memcpy(buf_.get(), text.data(), text.size());
    if (!tail.empty())
        std::memcpy(buf_.get() + text.size(), tail.data(), tail.size());
    outLen_ = 0;
    r_ = 0;
    end_ = n0;
    count_ = 0;
    tailStart_ = 0;
    skipTo_ = noMatchBefore;

    const std::size_t f = find_.size();
    if (!matchCase_ && !checked && hasInvalidCharacter(std::string_view(buf_.get(), n0), enc_))
        rejectCharacter();
    if (n0 < minMatch_)
        return 0;

    const std::size_t growth = replace_.size() > minMatch_ ? replace_.size() - minMatch_ : 0;
    const std::size_t naive = n0 + (n0 / std::max<std::size_t>(minMatch_, 1)) * growth;
    maxPasses_ = limits_.maxPasses >= 0 ? limits_.maxPasses : defaultMaxPasses(n0);
    maxLength_ = limits_.maxLength >= 0 ? static_cast<std::size_t>(limits_.maxLength) : 2 * naive + (std::size_t{64} << 20);

    if (onePass_)
        return runOnePass();

    const char first = find_[0];
    std::size_t i = 0;
    for (;;) {
        if (budgetSpent())
            break; // the rest of the line stays as it is
        if (i >= tailStart_) {
            // Hand the bytes walked ahead back and take the fast way.
            handBack(i);
            if (!scanRest())
                break;
            skipTo_ = 0; // once the line changes, every place is searched
            i = outLen_;
            while (outLen_ < i + matchLen_)
                walkChar();
            splice(i, matchLen_);
            i = resume_;
            continue;
        }
        // Just before a splice: the characters are walked already.
        while (outLen_ < i + maxMatch_ && r_ < end_)
            walkChar();
        if (outLen_ < i + minMatch_)
            break; // fewer bytes remain than a match takes
        std::size_t len = 0;
        if (matchCase_) {
            const char* w = buf_.get() + i;
            if (*w == first && std::memcmp(w, find_.data(), f) == 0)
                len = f;
        } else {
            len = matchLengthAt(std::string_view(buf_.get(), outLen_), i);
        }
        if (len != 0) {
            splice(i, len);
            i = resume_;
            continue;
        }
        const std::size_t charLen = charLengthAt(i);
        if (charLen == 1 && enc_.isLead(static_cast<unsigned char>(buf_.get()[i])) && i + 1 == outLen_ && r_ == end_)
            break; // a lead byte alone at the end of the line
        i += charLen;
    }
    return count_;
}

// One pass from the start of the line to its end over the characters of the
// line as it was: each match is replaced once and counted, and the search goes
// on at the line's next character after it, never in the replacement.
std::int64_t LineReplacer::runOnePass()
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(buf_.get());
    while (!budgetSpent() && scanRest()) {
        // The text not walked yet starts with the match. A match can end
        // inside a character of the line (a search text that ends in a lead
        // byte): the rest of that character stays as it is, and the search
        // goes on at the character after it.
        const std::size_t matchEnd = r_ + matchLen_;
        std::size_t next = r_;
        while (next < matchEnd)
            next += enc_.charLength(s + next, end_ - next);
        const std::size_t rest = next - matchEnd;
        // Drop the match, put the replacement at the end of the text walked,
        // in the gap, and the rest of the character after it.
        r_ = matchEnd;
        skipTo_ = 0;
        openGap(replace_.size());
        s = reinterpret_cast<const unsigned char*>(buf_.get());
        if (!replace_.empty())
            std::memcpy(buf_.get() + outLen_, replace_.data(), replace_.size());
        outLen_ += replace_.size();
        if (rest != 0)
            std::memmove(buf_.get() + outLen_, buf_.get() + r_, rest);
        outLen_ += rest;
        r_ += rest;
        ++count_;
    }
    return count_;
}

} // namespace textops
