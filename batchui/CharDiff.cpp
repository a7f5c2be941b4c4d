#include "batchui/CharDiff.h"

#include <cstdint>
#include <vector>

namespace batchui {

namespace {

// Common characters shorter than this between two changes are marked too.
constexpr qsizetype kShortestKept = 3;
// The character-by-character comparison's table is bounded by this many cells.
constexpr std::size_t kMaxCells = 1'000'000;

// A text as code points, each with its offset in UTF-16 units.
struct Chars {
    std::vector<char32_t> points;
    std::vector<qsizetype> offsets; // one more than points: the end
};

Chars charsOf(const QString& text)
{
    Chars c;
    c.points.reserve(static_cast<std::size_t>(text.size()));
    c.offsets.reserve(static_cast<std::size_t>(text.size()) + 1);
    for (qsizetype i = 0; i < text.size();) {
        c.offsets.push_back(i);
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c.points.push_back(QChar::surrogateToUcs4(ch, text.at(i + 1)));
            i += 2;
        } else {
            c.points.push_back(ch.unicode());
            i += 1;
        }
    }
    c.offsets.push_back(text.size());
    return c;
}

// One step of the edit from the old text to the new one, by characters.
enum class Step : std::uint8_t { Same, Removed, Added };

// The steps over a[a0, a1) and b[b0, b1), from a longest common subsequence.
void lcsSteps(const Chars& a, std::size_t a0, std::size_t a1, const Chars& b, std::size_t b0, std::size_t b1,
              std::vector<Step>& steps)
{
    const std::size_t n = a1 - a0;
    const std::size_t m = b1 - b0;
    // len[i][j]: the longest common subsequence of a[a0+i..a1) and b[b0+j..b1).
    std::vector<std::uint32_t> len((n + 1) * (m + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return len[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            at(i, j) = a.points[a0 + i] == b.points[b0 + j] ? at(i + 1, j + 1) + 1
                                                              : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
        if (a.points[a0 + i] == b.points[b0 + j]) {
            steps.push_back(Step::Same);
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            steps.push_back(Step::Removed);
            ++i;
        } else {
            steps.push_back(Step::Added);
            ++j;
        }
    }
    steps.insert(steps.end(), n - i, Step::Removed);
    steps.insert(steps.end(), m - j, Step::Added);
}

void addSpan(QList<CharDiff::Span>& spans, qsizetype start, qsizetype end)
{
    if (end <= start)
        return;
    if (!spans.isEmpty() && spans.back().start + spans.back().length == start)
        spans.back().length = end - spans.back().start;
    else
        spans.push_back({start, end - start});
}

} // namespace

CharDiff diffChars(const QString& before, const QString& after)
{
    const Chars a = charsOf(before);
    const Chars b = charsOf(after);
    const std::size_t n = a.points.size();
    const std::size_t m = b.points.size();
    std::size_t prefix = 0;
    while (prefix < n && prefix < m && a.points[prefix] == b.points[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && a.points[n - 1 - suffix] == b.points[m - 1 - suffix])
        ++suffix;

    std::vector<Step> steps(prefix, Step::Same);
    const std::size_t midA = n - prefix - suffix;
    const std::size_t midB = m - prefix - suffix;
    if ((midA + 1) * (midB + 1) <= kMaxCells) {
        lcsSteps(a, prefix, n - suffix, b, prefix, m - suffix, steps);
    } else {
        steps.insert(steps.end(), midA, Step::Removed);
        steps.insert(steps.end(), midB, Step::Added);
    }
    steps.insert(steps.end(), suffix, Step::Same);

    // Changes and the short runs of common characters between them form
    // regions; each region is marked whole on both sides.
    CharDiff diff;
    const std::size_t total = steps.size();
    std::size_t i = 0, j = 0; // positions in a and b before step k
    std::size_t k = 0;
    while (k < total) {
        if (steps[k] == Step::Same) {
            ++i;
            ++j;
            ++k;
            continue;
        }
        const std::size_t i0 = i, j0 = j;
        std::size_t ri = i, rj = j; // the region's end so far
        while (k < total) {
            if (steps[k] == Step::Same) {
                std::size_t run = 0;
                while (k + run < total && steps[k + run] == Step::Same)
                    ++run;
                if (k + run == total || static_cast<qsizetype>(run) >= kShortestKept)
                    break; // a long common run (or the end) closes the region
                i += run;
                j += run;
                k += run;
                continue;
            }
            if (steps[k] == Step::Removed)
                ++i;
            else
                ++j;
            ++k;
            ri = i;
            rj = j;
        }
        addSpan(diff.removed, a.offsets[i0], a.offsets[ri]);
        addSpan(diff.added, b.offsets[j0], b.offsets[rj]);
    }
    return diff;
}

} // namespace batchui
