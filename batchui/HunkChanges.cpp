#include "batchui/HunkChanges.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace batchui {

namespace {

enum Side : int { kOld = 0, kNew = 1 };

// Changed lines are compared in pieces of this many bytes, by their hashes,
// so that a line of any length costs a few bytes a kilobyte to compare.
constexpr std::uint64_t kPiece = 1024;
// Two lines are the same.
constexpr std::uint64_t kSame = std::numeric_limits<std::uint64_t>::max();
// To the end of the run.
constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();
// Bytes that must agree for the texts after a change to count as lined up again.
constexpr std::size_t kResyncBytes = 12;

// Hears the changed lines of a diff's hunks, as HunkParser reads them.
class HunkListener {
public:
    virtual ~HunkListener() = default;
    // A changed line starts: the `index`-th (from 0) of side `side` in the
    // run of changed lines `run` (counted from 0 through the whole diff).
    virtual void lineStart(std::uint64_t run, int side, std::uint64_t index) = 0;
    // Bytes of the line, its line end included, in order.
    virtual void lineBytes(std::string_view bytes) = 0;
    virtual void lineEnd() = 0;
    // The run `run` ended: from old line `firstLine` on, `oldLines` lines
    // became `newLines` lines.
    virtual void runEnd(std::uint64_t run, std::uint64_t firstLine, std::uint64_t oldLines, std::uint64_t newLines) = 0;
};

// Reads the hunks line by line as they come in pieces, and tells the changed
// lines; context lines are passed over. Only an "@@" line is gathered whole
// (it is short).
class HunkParser {
public:
    explicit HunkParser(HunkListener& listener) : listener_(listener) {}

    void feed(std::string_view piece)
    {
        while (!piece.empty()) {
            if (atLineStart_) {
                startLine(piece.front());
                atLineStart_ = false;
                if (mark_ != '@')
                    piece.remove_prefix(1); // the mark is no byte of the file
                continue;
            }
            const std::size_t lf = piece.find('\n');
            const std::string_view part = piece.substr(0, lf == std::string_view::npos ? piece.size() : lf + 1);
            take(part);
            piece.remove_prefix(part.size());
            if (lf != std::string_view::npos)
                endLine();
        }
    }

    void finish()
    {
        if (!atLineStart_)
            endLine();
        endRun();
    }

private:
    bool changed() const { return mark_ == '-' || mark_ == '+'; }

    void startLine(char mark)
    {
        mark_ = mark;
        if (changed()) {
            if (!inRun_) {
                inRun_ = true;
                runLine_ = oldLine_;
                counts_[kOld] = counts_[kNew] = 0;
            }
            const int side = mark == '-' ? kOld : kNew;
            listener_.lineStart(run_, side, counts_[side]++);
            if (mark == '-')
                ++oldLine_;
        } else if (mark == '\\') {
            // "\ No newline at end of file": the line before it has no line end.
        } else {
            endRun();
            if (mark == ' ')
                ++oldLine_;
            else if (mark == '@')
                header_.clear();
        }
    }

    void take(std::string_view bytes)
    {
        if (mark_ == '@')
            header_.append(bytes);
        else if (changed())
            listener_.lineBytes(bytes);
    }

    void endLine()
    {
        if (mark_ == '@')
            readHeader();
        else if (changed())
            listener_.lineEnd();
        atLineStart_ = true;
    }

    // "@@ -a,b +c,d @@": the old side starts at line a, or after it when it
    // has no lines (b is 0).
    void readHeader()
    {
        const std::size_t minus = header_.find('-');
        if (minus == std::string::npos)
            return;
        char* end = nullptr;
        const unsigned long long start = std::strtoull(header_.c_str() + minus + 1, &end, 10);
        unsigned long long count = 1;
        if (end != nullptr && *end == ',')
            count = std::strtoull(end + 1, nullptr, 10);
        oldLine_ = count == 0 ? start + 1 : start;
    }

    void endRun()
    {
        if (!inRun_)
            return;
        inRun_ = false;
        listener_.runEnd(run_++, runLine_, counts_[kOld], counts_[kNew]);
    }

    HunkListener& listener_;
    bool atLineStart_ = true;
    char mark_ = 0;
    std::string header_;
    std::uint64_t oldLine_ = 1;
    bool inRun_ = false;
    std::uint64_t run_ = 0;
    std::uint64_t runLine_ = 0;
    std::uint64_t counts_[2] = {0, 0};
};

// Finds the last character start at or before `target` in a text that is
// read from a character start on, in pieces of any size.
class CharStartFinder {
public:
    CharStartFinder(const textops::Encoding& encoding, std::uint64_t target) : encoding_(encoding), target_(target) {}

    bool done() const { return done_; }
    std::uint64_t found() const { return found_; }

    void feed(std::string_view bytes)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        std::size_t i = 0;
        std::size_t fresh = 0; // of the bytes held, those that came from this piece
        while (!done_ && i < n) {
            if (held_ == 0 && n - i >= 4) {
                // Four bytes at hand: the character's length is known.
                const std::size_t len = encoding_.charLength(p + i, n - i);
                start(len);
                i += len;
                continue;
            }
            // A character that may go on in the next piece: hold its bytes.
            bytes_[held_++] = p[i++];
            ++fresh;
            if (held_ == 4) {
                settleOne();
                // Bytes held from this piece are read again where they are.
                if (held_ <= fresh) {
                    i -= held_;
                    held_ = 0;
                    fresh = 0;
                }
            }
        }
    }

    // The text has ended.
    void finish()
    {
        while (!done_ && held_ > 0)
            settleOne();
        if (!done_ && pos_ <= target_)
            found_ = pos_;
        done_ = true;
    }

private:
    // A character of `len` bytes starts at pos_.
    void start(std::size_t len)
    {
        if (pos_ <= target_)
            found_ = pos_;
        if (pos_ >= target_) {
            done_ = true;
            return;
        }
        pos_ += len;
    }

    void settleOne()
    {
        const std::size_t len = encoding_.charLength(bytes_, held_);
        start(len);
        std::memmove(bytes_, bytes_ + len, held_ - len);
        held_ -= len;
    }

    const textops::Encoding& encoding_;
    const std::uint64_t target_;
    std::uint64_t pos_ = 0;
    std::uint64_t found_ = 0;
    bool done_ = false;
    unsigned char bytes_[4] = {};
    std::size_t held_ = 0;
};

// The last character start at or before `target` in `text`, which starts
// with one.
std::size_t charStartAtOrBefore(const textops::Encoding& encoding, std::string_view text, std::size_t target)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t next = at + encoding.charLength(p + at, text.size() - at);
        if (next > target)
            break;
        at = next;
    }
    return std::min(at, text.size());
}

// The first character start at or after `target` in `text`, walked from the
// character start `from`; the text's end when there is none.
std::size_t charStartAtOrAfter(const textops::Encoding& encoding, std::string_view text, std::size_t from,
                               std::size_t target)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = from;
    while (at < target && at < text.size())
        at += encoding.charLength(p + at, text.size() - at);
    return std::min(at, text.size());
}

// How far the new text is moved against the old one where they agree again
// after their first difference at `d`: the first bytes of the old text from
// `d` on that stand in the new one within `span`, as new offset minus old.
std::optional<std::int64_t> resync(std::string_view old, std::string_view now, std::size_t d, std::size_t span)
{
    if (old.size() < d + kResyncBytes || now.size() < d + kResyncBytes)
        return std::nullopt;
    std::unordered_map<std::string_view, std::size_t> places;
    const std::size_t lastNew = std::min(now.size() - kResyncBytes, d + span);
    for (std::size_t q = d; q <= lastNew; ++q)
        places.emplace(now.substr(q, kResyncBytes), q); // the first place of each is kept
    const std::size_t lastOld = std::min(old.size() - kResyncBytes, d + span);
    for (std::size_t p = d; p <= lastOld; ++p) {
        const auto it = places.find(old.substr(p, kResyncBytes));
        if (it != places.end())
            return static_cast<std::int64_t>(it->second) - static_cast<std::int64_t>(p);
    }
    return std::nullopt;
}

// A kept change whose texts are copied out in the second pass.
struct Extract {
    bool window = false;
    // Window: where the copies start in the first line shown, and where to
    // look for the character start before it (in the old line).
    std::uint64_t from = 0;
    std::uint64_t walkTo = 0;
    std::uint64_t start = 0; // the character start found
    std::string text[2];
    std::uint64_t rest[2] = {0, 0}; // each side's bytes from the first line shown on
    bool more[2] = {false, false};  // lines of the side past those read
};

// What the second pass copies of one changed line.
struct LinePlan {
    std::size_t change = 0;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    bool walk = false; // the line where the window's start is looked for
};

using LineKey = std::tuple<std::uint64_t, int, std::uint64_t>; // run, side, index

// The first pass: the lengths of the changed lines and, by the hashes of
// their pieces, where each new line first differs from the old line of its
// index; at each run's end, what of it is kept and how.
class Planner final : public HunkListener {
public:
    explicit Planner(const HunkBounds& bounds) : bounds_(bounds) {}

    void lineStart(std::uint64_t, int side, std::uint64_t index) override
    {
        side_ = side;
        index_ = index;
        // Lines past as many as could be kept are only counted.
        recording_ = !stopped_ && index < bounds_.changes;
        if (!recording_)
            return;
        lines_[side].emplace_back();
        hash_ = kHashStart;
        inPiece_ = 0;
        piece_ = 0;
        decided_ = false;
    }

    void lineBytes(std::string_view bytes) override
    {
        if (!recording_)
            return;
        Line& line = lines_[side_].back();
        line.length += bytes.size();
        for (const char c : bytes) {
            hash_ = (hash_ ^ static_cast<unsigned char>(c)) * kHashPrime;
            if (++inPiece_ == kPiece)
                endPiece();
        }
    }

    void lineEnd() override
    {
        if (!recording_)
            return;
        if (inPiece_ > 0)
            endPiece();
        Line& line = lines_[side_].back();
        if (side_ == kNew && !decided_) {
            // Every piece of the new line matched: the lines are the same,
            // or the old one goes on after it.
            const bool same = index_ < lines_[kOld].size() && lines_[kOld][index_].length == line.length;
            line.differsAt = same ? kSame : piece_;
        }
    }

    void runEnd(std::uint64_t run, std::uint64_t firstLine, std::uint64_t oldLines, std::uint64_t newLines) override
    {
        if (oldLines == newLines) {
            // Lines paired one by one: each pair is a change.
            for (std::uint64_t i = 0; i < oldLines; ++i) {
                if (stopped_ || i >= lines_[kOld].size() || i >= lines_[kNew].size()) {
                    leftOut(1);
                    continue;
                }
                const std::uint64_t lengths[2] = {lines_[kOld][i].length, lines_[kNew][i].length};
                if (lengths[kOld] <= bounds_.wholeText && lengths[kNew] <= bounds_.wholeText)
                    planWhole(run, firstLine + i, i, i);
                else
                    planWindow(run, firstLine + i, i, i, differsAt(i));
            }
        } else if (stopped_) {
            leftOut(1);
        } else {
            // Lines whose count changes: the run is one change.
            const bool more[2] = {oldLines > lines_[kOld].size(), newLines > lines_[kNew].size()};
            if (!more[kOld] && !more[kNew] && total(kOld, 0) <= bounds_.wholeText &&
                total(kNew, 0) <= bounds_.wholeText) {
                planWhole(run, firstLine, 0, kAll);
            } else {
                // The window starts on the first line that differs.
                const std::uint64_t both = std::min(lines_[kOld].size(), lines_[kNew].size());
                std::uint64_t j = 0;
                while (j < both && lines_[kNew][j].differsAt == kSame)
                    ++j;
                planWindow(run, firstLine + j, j, kAll, j < both ? lines_[kNew][j].differsAt : 0, more);
            }
        }
        lines_[kOld].clear();
        lines_[kNew].clear();
    }

    HunkChanges result;
    std::vector<Extract> extracts;
    std::map<LineKey, LinePlan> plans;

private:
    static constexpr std::uint64_t kHashStart = 14695981039346656037ull;
    static constexpr std::uint64_t kHashPrime = 1099511628211ull;

    struct Line {
        std::uint64_t length = 0;
        std::vector<std::uint64_t> hashes; // of its pieces (old lines)
        std::uint64_t differsAt = 0;       // the first piece that differs from the old line (new lines)
    };

    void endPiece()
    {
        if (side_ == kOld) {
            lines_[kOld].back().hashes.push_back(hash_);
        } else if (!decided_) {
            const std::vector<Line>& old = lines_[kOld];
            const bool same = index_ < old.size() && piece_ < old[index_].hashes.size() &&
                              old[index_].hashes[piece_] == hash_ &&
                              std::min(kPiece, old[index_].length - piece_ * kPiece) == inPiece_;
            if (!same) {
                lines_[kNew].back().differsAt = piece_;
                decided_ = true;
            }
        }
        hash_ = kHashStart;
        inPiece_ = 0;
        ++piece_;
    }

    std::uint64_t differsAt(std::uint64_t i) const
    {
        const std::uint64_t piece = lines_[kNew][i].differsAt;
        return piece == kSame ? 0 : piece;
    }

    // The bytes of side `side` from line `first` on.
    std::uint64_t total(int side, std::uint64_t first) const
    {
        std::uint64_t sum = 0;
        for (std::uint64_t m = first; m < lines_[side].size(); ++m)
            sum += lines_[side][m].length;
        return sum;
    }

    void leftOut(std::uint64_t changes)
    {
        stopped_ = true;
        result.leftOut += changes;
    }

    // Whether a change of `bytes` is kept; once one is not, none after it is.
    bool keep(std::uint64_t bytes)
    {
        if (stopped_ || result.changes.size() >= bounds_.changes || held_ + bytes > bounds_.bytes) {
            leftOut(1);
            return false;
        }
        held_ += bytes;
        return true;
    }

    // The change of lines `first` to `last` (kAll: to the run's end) of each
    // side, kept whole.
    void planWhole(std::uint64_t run, std::uint64_t line, std::uint64_t first, std::uint64_t last)
    {
        std::uint64_t bytes = 0;
        for (int side : {kOld, kNew}) {
            for (std::uint64_t m = first; m <= last && m < lines_[side].size(); ++m)
                bytes += lines_[side][m].length;
        }
        if (!keep(bytes))
            return;
        const std::size_t change = result.changes.size();
        result.changes.push_back({line, {}, {}});
        extracts.emplace_back();
        for (int side : {kOld, kNew}) {
            for (std::uint64_t m = first; m <= last && m < lines_[side].size(); ++m)
                plans[{run, side, m}] = LinePlan{change, 0, lines_[side][m].length, false};
        }
    }

    // The change from line `first` to `last` (kAll: to the run's end) of
    // each side, kept as a window around piece `piece` of line `first`,
    // where the two sides first differ.
    void planWindow(std::uint64_t run, std::uint64_t line, std::uint64_t first, std::uint64_t last, std::uint64_t piece,
                    const bool more[2] = nullptr)
    {
        const std::uint64_t near = piece * kPiece;
        const std::uint64_t walkTo = near > bounds_.lead ? near - bounds_.lead : 0;
        // A character can start up to three bytes before the place looked for.
        const std::uint64_t from = walkTo >= 3 ? walkTo - 3 : 0;
        // The place where the texts differ lies within the piece; a
        // character that ends the window may take three bytes more.
        const std::uint64_t limit = near + kPiece + bounds_.tail + 4;
        struct Copy {
            int side;
            std::uint64_t index, from, to;
        };
        std::vector<Copy> copies;
        std::uint64_t bytes = 0;
        for (int side : {kOld, kNew}) {
            std::uint64_t at = 0; // from the start of line `first`
            for (std::uint64_t m = first; m <= last && m < lines_[side].size() && at < limit; ++m) {
                const std::uint64_t length = lines_[side][m].length;
                const std::uint64_t copyFrom = m == first ? from : 0;
                const std::uint64_t copyTo = std::min(length, limit - at);
                if (copyFrom < copyTo) {
                    copies.push_back({side, m, copyFrom, copyTo});
                    bytes += copyTo - copyFrom;
                }
                at += length;
            }
        }
        if (!keep(bytes))
            return;
        const std::size_t change = result.changes.size();
        result.changes.push_back({line, {}, {}});
        Extract e;
        e.window = true;
        e.from = from;
        e.walkTo = walkTo;
        e.start = from;
        for (int side : {kOld, kNew}) {
            e.rest[side] = last == kAll ? total(side, first) : (first < lines_[side].size() ? lines_[side][first].length : 0);
            e.more[side] = more != nullptr && more[side];
        }
        extracts.push_back(std::move(e));
        for (const Copy& c : copies)
            plans[{run, c.side, c.index}] = LinePlan{change, c.from, c.to, c.side == kOld && c.index == first && walkTo > 0};
    }

    const HunkBounds& bounds_;
    std::vector<Line> lines_[2]; // of the run being read, as many as could be kept
    bool stopped_ = false;       // a change was left out: those after it are too
    std::uint64_t held_ = 0;

    // The line being read.
    int side_ = kOld;
    std::uint64_t index_ = 0;
    bool recording_ = false;
    std::uint64_t hash_ = kHashStart;
    std::uint64_t inPiece_ = 0;
    std::uint64_t piece_ = 0;
    bool decided_ = false;
};

// The second pass: copies out what the first one planned.
class Extractor final : public HunkListener {
public:
    Extractor(const textops::Encoding& encoding, const std::map<LineKey, LinePlan>& plans, std::vector<Extract>& extracts)
        : encoding_(encoding), plans_(plans), extracts_(extracts)
    {
    }

    void lineStart(std::uint64_t run, int side, std::uint64_t index) override
    {
        const auto it = plans_.find({run, side, index});
        plan_ = it == plans_.end() ? nullptr : &it->second;
        at_ = 0;
        finder_.reset();
        if (plan_ != nullptr && plan_->walk)
            finder_.emplace(encoding_, extracts_[plan_->change].walkTo);
        side_ = side;
    }

    void lineBytes(std::string_view bytes) override
    {
        if (plan_ == nullptr)
            return;
        if (finder_ && !finder_->done())
            finder_->feed(bytes);
        const std::uint64_t end = at_ + bytes.size();
        const std::uint64_t from = std::max(at_, plan_->from);
        const std::uint64_t to = std::min(end, plan_->to);
        if (from < to)
            extracts_[plan_->change].text[side_].append(bytes.substr(from - at_, to - from));
        at_ = end;
    }

    void lineEnd() override
    {
        if (finder_) {
            finder_->finish();
            extracts_[plan_->change].start = finder_->found();
            finder_.reset();
        }
        plan_ = nullptr;
    }

    void runEnd(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) override {}

private:
    const textops::Encoding& encoding_;
    const std::map<LineKey, LinePlan>& plans_;
    std::vector<Extract>& extracts_;
    const LinePlan* plan_ = nullptr;
    int side_ = kOld;
    std::uint64_t at_ = 0;
    std::optional<CharStartFinder> finder_;
};

// Cuts the window out of what was copied of a long change.
void cutWindow(ChangedRun& change, Extract& e, const textops::Encoding& encoding, const HunkBounds& bounds)
{
    // Both sides from the character start found on (the same place in both:
    // they are the same up to where they differ, which is past it).
    const std::size_t skip = static_cast<std::size_t>(e.start - e.from);
    const std::string_view old = std::string_view(e.text[kOld]).substr(std::min(skip, e.text[kOld].size()));
    const std::string_view now = std::string_view(e.text[kNew]).substr(std::min(skip, e.text[kNew].size()));
    std::size_t d = 0;
    while (d < old.size() && d < now.size() && old[d] == now[d])
        ++d;
    const std::size_t begin = charStartAtOrBefore(encoding, old, d > bounds.lead ? d - bounds.lead : 0);
    const std::size_t oldEnd = charStartAtOrAfter(encoding, old, begin, std::min(old.size(), d + bounds.tail));
    // The new side ends where the old one does, moved by what the change
    // inserts or removes: the texts after it then line up.
    const std::int64_t shift = resync(old, now, d, bounds.tail)
                                   .value_or(static_cast<std::int64_t>(e.rest[kNew]) - static_cast<std::int64_t>(e.rest[kOld]));
    const std::int64_t wanted = std::clamp<std::int64_t>(static_cast<std::int64_t>(oldEnd) + shift,
                                                         static_cast<std::int64_t>(d), static_cast<std::int64_t>(now.size()));
    const std::size_t newEnd = charStartAtOrAfter(encoding, now, begin, static_cast<std::size_t>(wanted));

    change.before.assign(old.substr(begin, oldEnd - std::min(begin, oldEnd)));
    change.after.assign(now.substr(begin, newEnd - std::min(begin, newEnd)));
    change.cutStart = e.start + begin > 0;
    change.beforeCutEnd = e.more[kOld] || e.start + oldEnd < e.rest[kOld];
    change.afterCutEnd = e.more[kNew] || e.start + newEnd < e.rest[kNew];
}

} // namespace

HunkChanges readHunkChanges(const textops::SpillBuffer& hunks, const textops::Encoding& encoding, const HunkBounds& bounds)
{
    Planner planner(bounds);
    {
        HunkParser parser(planner);
        hunks.read([&](std::string_view piece) { parser.feed(piece); });
        parser.finish();
    }
    {
        Extractor extractor(encoding, planner.plans, planner.extracts);
        HunkParser parser(extractor);
        hunks.read([&](std::string_view piece) { parser.feed(piece); });
        parser.finish();
    }
    HunkChanges read = std::move(planner.result);
    for (std::size_t k = 0; k < read.changes.size(); ++k) {
        Extract& e = planner.extracts[k];
        if (e.window) {
            cutWindow(read.changes[k], e, encoding, bounds);
        } else {
            read.changes[k].before = std::move(e.text[kOld]);
            read.changes[k].after = std::move(e.text[kNew]);
        }
    }
    return read;
}

} // namespace batchui
