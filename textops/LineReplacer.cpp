#include "LineReplacer.h"

#include <cstring>
#include <stdexcept>

#include "MbText.h"

namespace textops {

LineReplacer::LineReplacer(std::string_view find, std::string_view replace, bool matchCase, const CodePage& cp)
    : cp_(cp), matchCase_(matchCase), find_(find), replace_(replace)
{
    if (find_.empty())
        throw std::invalid_argument("empty search text");
    if (!matchCase_)
        upper(find_, cp_);
    const unsigned char first = static_cast<unsigned char>(find_[0]);
    for (int b = 0; b < 256; ++b) {
        const unsigned char c = static_cast<unsigned char>(b);
        if (matchCase_)
            startBytes_[b] = (c == first);
        else
            // Upper-casing keeps lead bytes, so a two-byte character can only
            // start a match when its lead byte is the first byte itself.
            startBytes_[b] = cp_.isLead(c) ? (c == first || cp_.upperByte(c) == first) : (cp_.upperByte(c) == first);
    }
}

unsigned char LineReplacer::restByte(std::size_t k) const
{
    if (k < pend_.size())
        return static_cast<unsigned char>(pend_[pend_.size() - 1 - k]);
    return static_cast<unsigned char>(src_[t_ + (k - pend_.size())]);
}

std::size_t LineReplacer::sourceRun(std::size_t t)
{
    // Queries come at a front that only moves forward, so one cached run
    // answers most of them and the scans add up to one pass over the line.
    if (!(runValid_ && t >= runFrom_ && t <= runEnd_)) {
        std::size_t e = t;
        while (e < src_.size() && cp_.isLead(static_cast<unsigned char>(src_[e])))
            ++e;
        runFrom_ = t;
        runEnd_ = e;
        runValid_ = true;
    }
    return runEnd_ - t;
}

std::size_t LineReplacer::runAt(std::size_t k)
{
    if (k < pend_.size())
        return pendRun_[pend_.size() - 1 - k];
    return sourceRun(t_ + (k - pend_.size()));
}

std::size_t LineReplacer::frontRun()
{
    return restSize() == 0 ? 0 : runAt(0);
}

void LineReplacer::pushFront(unsigned char b)
{
    if (!matchCase_)
        pendRun_.push_back(cp_.isLead(b) ? static_cast<std::uint32_t>(1 + frontRun()) : 0);
    pend_.push_back(static_cast<char>(b));
}

void LineReplacer::popFront()
{
    if (!pend_.empty()) {
        pend_.pop_back();
        if (!matchCase_)
            pendRun_.pop_back();
    } else {
        ++t_;
    }
}

void LineReplacer::walkChar()
{
    const unsigned char b0 = restByte(0);
    if (cp_.isLead(b0) && restSize() >= 2) {
        const unsigned char b1 = restByte(1);
        out_.push_back(static_cast<char>(b0));
        out_.push_back(static_cast<char>(b1));
        charLen_.push_back(2);
        charLen_.push_back(0);
        if (!matchCase_) {
            unsigned char u0 = b0, u1 = b1;
            cp_.upperPair(u0, u1);
            outUpper_.push_back(static_cast<char>(u0));
            outUpper_.push_back(static_cast<char>(u1));
        }
        popFront();
        popFront();
    } else {
        out_.push_back(static_cast<char>(b0));
        charLen_.push_back(1);
        if (!matchCase_)
            outUpper_.push_back(static_cast<char>(cp_.upperByte(b0)));
        popFront();
    }
}

// After a splice the line's characters from the splice point on may fall
// differently. The loop being mirrored upper-cases the whole new line, so every
// pair that is no character must be found now, not only when the search gets
// there. The walk from the splice point covers the inserted bytes; after them the
// bytes are the old line's, whose pairs were all characters. The two walks agree
// again after the first byte that is not a lead byte (it always ends a
// character), so only a run of lead bytes right after the insertion can be paired
// differently, and only its last pair can be a non-character.
void LineReplacer::checkSpliceJunction(std::size_t inserted)
{
    const std::size_t rs = restSize();
    std::size_t k = 0;
    while (k < inserted) {
        if (cp_.isLead(restByte(k)) && k + 1 < rs) {
            if (!cp_.isValidTrail(restByte(k + 1)))
                throw std::invalid_argument("no character of the code page");
            k += 2;
        } else {
            k += 1;
        }
    }
    if (k == inserted || !cp_.isLead(restByte(inserted)))
        return; // the walk meets the old bytes on a boundary they had before
    // The walk took the first old byte, a lead byte, as a trail byte: it now
    // stands on the old bytes 1, 3, 5, ... of the run of r lead bytes.
    const std::size_t r = runAt(inserted);
    if (r % 2 == 0 && inserted + r < rs && !cp_.isValidTrail(restByte(inserted + r)))
        throw std::invalid_argument("no character of the code page");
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

    // The bytes already walked beyond the match go back to the front of the
    // rest, and the replacement before them: they are walked again, since the
    // character boundaries after the splice may have moved.
    const std::size_t end = out_.size();
    for (std::size_t k = end; k > i + f; --k)
        pushFront(static_cast<unsigned char>(out_[k - 1]));
    for (std::size_t k = replace_.size(); k > 0; --k)
        pushFront(static_cast<unsigned char>(replace_[k - 1]));
    out_.resize(i);
    charLen_.resize(i);
    if (!matchCase_)
        outUpper_.resize(i);

    if (out_.size() + restSize() > static_cast<std::size_t>(maxLength_))
        throw ReplaceLimitError();
    if (!matchCase_)
        checkSpliceJunction(replace_.size() + (end - (i + f)));

    // The text before i is unchanged and held no match, so the next match
    // starts at the earliest boundary from which it can reach the new bytes.
    std::size_t j = i >= f - 1 ? i - (f - 1) : 0;
    while (j < i && charLen_[j] == 0)
        ++j;
    resume_ = j;
}

std::int64_t LineReplacer::apply(std::string& line)
{
    const std::size_t n0 = line.size();
    const std::size_t f = find_.size();
    if (!matchCase_ && hasInvalidPair(line, cp_))
        throw std::invalid_argument("no character of the code page");
    if (n0 < f)
        return 0;
    if (matchCase_ && find(line, find_, cp_) < 0)
        return 0;

    const std::size_t growth = replace_.size() > f ? replace_.size() - f : 0;
    const std::size_t naive = n0 + (n0 / f) * growth;
    maxPasses_ = limits_.maxPasses >= 0 ? limits_.maxPasses : static_cast<std::int64_t>(16 * n0 + (std::size_t{1} << 24));
    maxLength_ = limits_.maxLength >= 0 ? limits_.maxLength : static_cast<std::int64_t>(2 * naive + (std::size_t{64} << 20));

    src_ = line;
    t_ = 0;
    out_.clear();
    out_.reserve(n0 + 16);
    outUpper_.clear();
    if (!matchCase_)
        outUpper_.reserve(n0 + 16);
    charLen_.clear();
    charLen_.reserve(n0 + 16);
    pend_.clear();
    pendRun_.clear();
    runValid_ = false;
    count_ = 0;

    const char first = find_[0];
    std::size_t i = 0;
    for (;;) {
        while (out_.size() < i + f && restSize() > 0)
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
        if (len == 1 && cp_.isLead(static_cast<unsigned char>(out_[i])))
            break; // a lead byte alone at the end of the line
        i += len;
    }

    std::string result;
    result.reserve(out_.size() + restSize());
    result = out_;
    result.append(pend_.rbegin(), pend_.rend());
    result.append(src_.substr(t_));
    line.swap(result);
    src_ = {};
    return count_;
}

} // namespace textops
