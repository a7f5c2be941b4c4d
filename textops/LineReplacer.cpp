#include "textops/LineReplacer.h"

#include <cstring>
#include <stdexcept>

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
    if (!matchCase && !enc.upperKeepsLength())
        throw std::logic_error("the line replacer needs an upper-casing that keeps lengths");
    std::string text(find);
    if (!matchCase)
        upper(text, enc);
    return text;
}

} // namespace

LineReplacer::LineReplacer(std::string_view find, std::string_view replace, bool matchCase, const Encoding& enc)
    : enc_(enc), matchCase_(matchCase), find_(searchedForm(find, matchCase, enc)), replace_(replace), search_(find_),
      anchor_(find_, enc)
{
}

std::size_t LineReplacer::runAt(std::size_t x)
{
    // The bytes from r_ on change only at the front, where a splice writes, so
    // one remembered run answers most questions, and a question just before it
    // costs only the bytes in between.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(rest_.data());
    const std::size_t n = rest_.size();
    if (runValid_ && x >= runFrom_ && x <= runEnd_)
        return runEnd_ - x;
    std::size_t y = x;
    if (runValid_ && x < runFrom_) {
        while (y < runFrom_ && enc_.isLead(s[y]))
            ++y;
        if (y == runFrom_) {
            runFrom_ = x;
            return runEnd_ - x;
        }
        return y - x;
    }
    while (y < n && enc_.isLead(s[y]))
        ++y;
    runFrom_ = x;
    runEnd_ = y;
    runValid_ = true;
    return y - x;
}

void LineReplacer::walkChar()
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(rest_.data()) + r_;
    const std::size_t len = enc_.charLength(p, rest_.size() - r_);
    out_.append(rest_, r_, len);
    charLen_.push_back(static_cast<unsigned char>(len));
    charLen_.insert(charLen_.end(), len - 1, 0);
    if (!matchCase_) {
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

std::size_t LineReplacer::nextCandidate(std::size_t from) const
{
    const std::size_t n = rest_.size();
    if (matchCase_) {
        const char* hit = search_.find(rest_.data() + from, n - from);
        return hit ? static_cast<std::size_t>(hit - rest_.data()) : n;
    }
    return anchor_.next(rest_.data(), n, from);
}

bool LineReplacer::restMatchesAt(std::size_t pos) const
{
    const std::size_t f = find_.size();
    const std::size_t n = rest_.size();
    if (n - pos < f)
        return false;
    if (matchCase_)
        return std::memcmp(rest_.data() + pos, find_.data(), f) == 0;
    // Every pair of the line was checked before: none is rejected here.
    return foldedPrefix(std::string_view(rest_).substr(pos), find_, enc_) == FoldedPrefix::Match;
}

// The fast way through the rest of the line: jump from one possible match
// start to the next, walking the characters in between in one tight loop.
// Returns true with rest_[r_..] starting with a match on a boundary, false
// when the rest of the line holds none.
bool LineReplacer::scanRest()
{
    const std::size_t n = rest_.size();
    const std::size_t f = find_.size();
    const unsigned char* s = reinterpret_cast<const unsigned char*>(rest_.data());
    for (;;) {
        const std::size_t c = nextCandidate(r_);
        if (c >= n || n - c < f)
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
        if (!matchCase_)
            outUpper_.resize(base + (k - start));
        r_ = k;
        if (k == c) {
            if (restMatchesAt(c))
                return true;
            if (enc_.isLead(s[c]) && c + 1 >= n)
                return false; // a lead byte alone at the end: the search stops
            walkChar();
        }
        // Otherwise the candidate was a trail byte: go on after it.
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
        runValid_ = false;
    }
    r_ -= m;
    std::memcpy(rest_.data() + r_, bytes.data(), m);
    const std::size_t written = r_ + m;
    if (runValid_ && runFrom_ < written) {
        if (written <= runEnd_)
            runFrom_ = written;
        else
            runValid_ = false;
    }
}

// After a splice the line's characters from the splice point on may fall
// differently. The loop being mirrored upper-cases the whole new line, so every
// character that is none of the encoding must be found now, not only when the
// search gets there. The walk from the splice point covers the inserted bytes;
// after them the bytes are the old line's, whose characters were all valid.
// The two walks agree again after the first byte that ends a character
// wherever it stands, so only the bytes before it can be grouped differently.
void LineReplacer::checkSpliceJunction(std::size_t inserted)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(rest_.data());
    const std::size_t n = rest_.size();
    const std::size_t old = r_ + inserted; // where the old bytes begin, on an old boundary
    std::size_t k = r_;
    while (k < old) {
        const std::size_t l = enc_.charLength(s + k, n - k);
        if (l > 1 && !enc_.isCharacter(s + k, l))
            rejectCharacter();
        k += l;
    }
    if (k == old)
        return; // the walk meets the old bytes on a boundary they had before
    if (enc_.fastPath() == Encoding::FastPath::Cp936) {
        checkLeadRunAfter(old);
        return;
    }
    // The last character took old bytes: walk on until a byte that ends a
    // character brings both walks in step.
    while (k < n && !enc_.endsCharacter(s[k - 1])) {
        const std::size_t l = enc_.charLength(s + k, n - k);
        if (l > 1 && !enc_.isCharacter(s + k, l))
            rejectCharacter();
        k += l;
    }
}

// Code page 936: any byte but a lead byte ends a character, so when the last
// inserted character took the first old byte, only a run of lead bytes there is
// paired differently, and only its last pair can be a non-character. The walk
// took the first old byte, a lead byte, as a second byte: it now stands on the
// old bytes 1, 3, 5, ... of the run of r lead bytes.
void LineReplacer::checkLeadRunAfter(std::size_t old)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(rest_.data());
    const std::size_t n = rest_.size();
    if (!enc_.isLead(s[old]))
        return; // the pair with it was checked; the walks agree after it
    const std::size_t r = runAt(old);
    if (r % 2 == 0 && old + r < n && !enc_.isCharacter(s + old + r - 1, 2))
        rejectCharacter();
}

void LineReplacer::splice(std::size_t i)
{
    const std::size_t f = find_.size();
    if (++count_ > maxPasses_)
        throw ReplaceLimitError();
    // Replacing the match by the same bytes gives the same line, in which the
    // same first match would be found again, for ever.
    if (replace_.size() == f && std::memcmp(out_.data() + i, replace_.data(), f) == 0)
        throw ReplaceLimitError();

    // Hand back what was walked from i on: the match and any byte after it.
    const std::size_t after = out_.size() - (i + f);
    r_ -= out_.size() - i;
    r_ += f;
    out_.resize(i);
    charLen_.resize(i);
    if (!matchCase_)
        outUpper_.resize(i);
    prepend(replace_);

    if (out_.size() + (rest_.size() - r_) > maxLength_)
        throw ReplaceLimitError();
    if (!matchCase_)
        checkSpliceJunction(replace_.size() + after);

    // The text before i is unchanged and held no match, so the next match
    // starts at the earliest boundary from which it can reach the new bytes.
    std::size_t j = i >= f - 1 ? i - (f - 1) : 0;
    while (j < i && charLen_[j] == 0)
        ++j;
    resume_ = j;
    tailStart_ = i;
    if (!matchCase_)
        foldBack(j, i);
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
    if (n0 < f)
        return 0;

    const std::size_t growth = replace_.size() > f ? replace_.size() - f : 0;
    const std::size_t naive = n0 + (n0 / f) * growth;
    maxPasses_ = limits_.maxPasses >= 0 ? limits_.maxPasses : static_cast<std::int64_t>(16 * n0 + (std::size_t{1} << 20));
    maxLength_ = limits_.maxLength >= 0 ? static_cast<std::size_t>(limits_.maxLength) : 2 * naive + (std::size_t{64} << 20);

    rest_.assign(line);
    r_ = 0;
    out_.clear();
    outUpper_.clear();
    charLen_.clear();
    tailStart_ = 0;
    runValid_ = false;
    count_ = 0;

    const char first = find_[0];
    std::size_t i = 0;
    for (;;) {
        if (i >= tailStart_) {
            // Hand the bytes walked ahead back and take the fast way.
            r_ -= out_.size() - i;
            out_.resize(i);
            charLen_.resize(i);
            if (!matchCase_)
                outUpper_.resize(i);
            if (!scanRest())
                break;
            i = out_.size();
            while (out_.size() < i + f)
                walkChar();
            splice(i);
            i = resume_;
            continue;
        }
        // Just before a splice: the characters are in out_ already.
        while (out_.size() < i + f && r_ < rest_.size())
            walkChar();
        if (out_.size() < i + f)
            break; // fewer bytes remain than the search text holds
        const std::string& work = matchCase_ ? out_ : outUpper_;
        if (work[i] == first && std::memcmp(work.data() + i, find_.data(), f) == 0) {
            splice(i);
            i = resume_;
            continue;
        }
        const unsigned char len = charLen_[i];
        if (len == 1 && enc_.isLead(static_cast<unsigned char>(out_[i])))
            break; // a lead byte alone at the end of the line
        i += len;
    }

    if (count_ != 0) {
        line.assign(out_);
        line.append(rest_, r_, std::string::npos);
    }
    return count_;
}

} // namespace textops
