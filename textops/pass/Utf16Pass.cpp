// utf16LiteralPass(): the replace pass of a fixed text over a UTF-16 file in its own bytes, only the lines where it may be decoded.
#include "textops/pass/Utf16Pass.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "textops/base/FileError.h"
#include "textops/pass/LinePass.h"
#include "textops/pass/PassCore.h"
#include "textops/base/Reads.h"
#include "textops/encoding/Utf16.h"
#include "textops/encoding/Utf8.h"

namespace textops {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr unsigned kLf = 0x0A;
constexpr unsigned kCr = 0x0D;

// In UTF-16 text the NUL byte is the most common of all (the high byte of
// every ASCII character): never the byte to look for.
int utf16Commonness(unsigned char b)
{
    return b == 0 ? 1000 : ByteSearch::commonness(b);
}

// Just past the line end of the line that holds the unit at `p`: after its
// LF, CR LF or CR; `end` for a last line without one.
const char* lineEndAfter(const char* p, const char* end, bool be)
{
    for (; p + 2 <= end; p += 2) {
        const unsigned u = utf16Unit(p, be);
        if (u == kLf)
            return p + 2;
        if (u == kCr)
            return p + 4 <= end && utf16Unit(p + 2, be) == kLf ? p + 4 : p + 2;
    }
    return end;
}

// The start of the line that holds the unit at `p` (a unit of the block):
// just after the last line end in [from, p).
const char* lineStartBefore16(const char* from, const char* p, bool be)
{
    // An LF just after a CR is the second half of that line's line end.
    if (p > from && utf16Unit(p, be) == kLf && utf16Unit(p - 2, be) == kCr)
        p -= 2;
    while (p > from) {
        const unsigned u = utf16Unit(p - 2, be);
        if (u == kLf || u == kCr)
            return p;
        p -= 2;
    }
    return from;
}

// The lines in [p, end).
std::uint64_t linesIn(const char* p, const char* end, bool be)
{
    std::uint64_t n = 0;
    while (p < end) {
        p = lineEndAfter(p, end, be);
        ++n;
    }
    return n;
}

// A UTF-16 file read in large blocks of whole lines, as they are on disk:
// every block ends just after a line end unit (a CR only when the unit after
// it is known not to be LF), but the last, which ends with the file. A line
// longer than a block makes the buffer grow to hold it.
class Utf16LineReader {
public:
    Utf16LineReader(int fd, bool be) : fd_(fd), be_(be) {}

    // The next block; empty at the end of the file. Valid until the next call.
    std::string_view next()
    {
        if (consumed_ > 0) {
            std::memmove(buf_.data(), buf_.data() + consumed_, used_ - consumed_);
            used_ -= consumed_;
            consumed_ = 0;
        }
        searched_ = std::min(searched_, used_);
        for (;;) {
            if (eof_) {
                if (used_ % 2 != 0)
                    throw FileError(Failure::Utf16Malformed, "", 0); // an odd byte at the end
                consumed_ = used_;
                return std::string_view(buf_.data(), used_);
            }
            if (buf_.size() < used_ + kBlockSize)
                buf_.resize(used_ + kBlockSize);
            const std::size_t got = readSome(fd_, buf_.data() + used_, kBlockSize);
            if (got == 0) {
                eof_ = true;
                continue;
            }
            used_ += got;
            const std::size_t cut = lastCut();
            if (cut > 0) {
                consumed_ = cut;
                searched_ = 0;
                return std::string_view(buf_.data(), cut);
            }
        }
    }

private:
    // Just past the last line end of the buffer that surely ends a line; 0
    // when there is none. Looks back only as far as the last look went.
    std::size_t lastCut()
    {
        const std::size_t whole = used_ & ~std::size_t{1};
        std::size_t i = whole;
        while (i >= searched_ + 2) {
            i -= 2;
            const unsigned u = utf16Unit(buf_.data() + i, be_);
            // A CR that ends the buffer may be the first half of a CR LF.
            if (u == kLf || (u == kCr && i + 2 < whole))
                return i + 2;
        }
        // Nothing up to the last unit, which may yet be the CR of a CR LF.
        searched_ = whole >= 2 ? whole - 2 : 0;
        return 0;
    }

    int fd_;
    bool be_;
    std::vector<char> buf_;
    std::size_t used_ = 0;     // bytes in buf_
    std::size_t consumed_ = 0; // bytes handed out by the last next()
    std::size_t searched_ = 0; // no line end before this offset
    bool eof_ = false;
};

} // namespace

Utf16Candidates::Utf16Candidates(std::string_view find, bool matchCase, Utf16Order order)
{
    if (matchCase) {
        exact_ = std::make_unique<ByteSearch>(utf8ToUtf16(find, order), &utf16Commonness);
        return;
    }
    const Utf8& utf8 = Utf8::encoding();
    const auto* s = reinterpret_cast<const unsigned char*>(find.data());
    std::vector<PairScan::Place> places;
    std::size_t at = 0; // bytes of a match before the character
    try {
        for (std::size_t k = 0; k < find.size();) {
            const std::size_t len = utf8.charLength(s + k, find.size() - k);
            unsigned char upper[4];
            std::size_t upperLen = 1;
            if (len == 1)
                upper[0] = utf8.upperByte(s[k]);
            else
                upperLen = utf8.upperChar(s + k, len, upper);
            std::vector<std::string> sources =
                utf8.upperSources(std::string_view(reinterpret_cast<const char*>(upper), upperLen));
            if (sources.empty())
                sources.emplace_back(find.substr(k, len));
            std::vector<std::string> units;
            for (const std::string& source : sources)
                units.push_back(utf8ToUtf16(source, order));
            for (const std::string& u : units)
                if (u.size() != units.front().size())
                    return; // distances are not fixed
            for (std::size_t b = 0; b < units.front().size(); ++b) {
                std::set<char> bytes;
                for (const std::string& u : units)
                    bytes.insert(u[b]);
                PairScan::Place place{at + b, std::string(bytes.begin(), bytes.end()), 0};
                for (char c : place.bytes)
                    place.cost += utf16Commonness(static_cast<unsigned char>(c));
                places.push_back(std::move(place));
            }
            at += units.front().size();
            k += len;
        }
    } catch (const std::invalid_argument&) {
        return; // no character: left to the matcher, which refuses it
    }
    pair_ = PairScan::leastCommon(places, at);
}

const char* Utf16Candidates::next(const char* p, const char* end) const
{
    const auto n = static_cast<std::size_t>(end - p);
    if (exact_ != nullptr)
        return exact_->find(p, n);
    const std::size_t at = pair_.next(p, n, 0);
    return at < n ? p + at : nullptr;
}

std::int64_t utf16LiteralPass(int fd, Utf16Order order, std::size_t bomBytes, const Utf16Candidates& candidates,
                              Matcher& utf8Matcher, ReplaceSink& sink, Progress* progress, std::uint64_t total)
{
    const bool be = order == Utf16Order::Be;
    Utf16LineReader reader(fd, be);
    PassCore core(sink, progress, total, [be](std::string_view lines) {
        return linesIn(lines.data(), lines.data() + lines.size(), be);
    });
    std::string line8, replaced, encoded;
    for (;;) {
        std::string_view block = reader.next();
        if (block.empty())
            break;
        const std::size_t blockSize = block.size();
        const char* const base = block.data(); // at a unit boundary of the file
        block = core.handOffMark(block, bomBytes);
        checkUtf16Pairs(block.data(), block.size(), order);

        const char* p = block.data(); // lines before it are told
        const char* const end = p + block.size();
        const char* from = p;
        while (const char* hit = candidates.next(from, end)) {
            // Across two units the bytes mean other characters.
            if ((hit - base) % 2 != 0) {
                from = hit + 1;
                continue;
            }
            const char* start = lineStartBefore16(p, hit, be);
            const char* stop = lineEndAfter(hit, end, be);
            core.unchangedLines(std::string_view(p, static_cast<std::size_t>(start - p)), true);
            core.nextLine();
            const std::string_view raw(start, static_cast<std::size_t>(stop - start));
            // The line as text, replaced as any line of a UTF-8 file is.
            line8 = utf16ToUtf8(raw, order);
            replaced.clear();
            std::int64_t n = 0;
            if (std::memchr(line8.data(), '\0', line8.size()) != nullptr) {
                n = replaceAroundNuls(utf8Matcher, line8, false, replaced);
            } else {
                n = utf8Matcher.replace(line8, {}, true, 0);
                const auto [walked, rest] = utf8Matcher.result();
                replaced.append(walked);
                replaced.append(rest);
            }
            if (n == 0) {
                core.unchangedLine(raw, true);
            } else {
                encoded = utf8ToUtf16(replaced, order);
                core.changedLine(raw, n, encoded);
            }
            p = from = stop;
        }
        core.unchangedLines(std::string_view(p, static_cast<std::size_t>(end - p)), true);
        core.endOfBlock();
        core.read(blockSize);
    }
    return core.count();
}

} // namespace textops
