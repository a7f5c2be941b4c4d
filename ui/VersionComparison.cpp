#include "ui/VersionComparison.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "textops/encoding/CodePage.h"
#include "textops/MbText.h"

namespace {

// The parts of a dotted number without their leading zeros; nothing when
// `text` is no dotted number (ASCII digits, one or more, between dots).
bool dottedParts(std::string_view text, std::vector<std::string_view>& parts)
{
    parts.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        std::string_view part = text.substr(start, dot - start);
        if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        while (part.size() > 1 && part.front() == '0')
            part.remove_prefix(1);
        parts.push_back(part);
        if (dot == text.size())
            return true;
        start = dot + 1;
    }
}

// Compares two numbers written without leading zeros, of any length.
int compareNumbers(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

} // namespace

bool IsNewerVersion(std::string_view published, std::string_view own)
{
    std::vector<std::string_view> theirs;
    std::vector<std::string_view> ours;
    if (!dottedParts(published, theirs) || !dottedParts(own, ours))
        return !textops::equal(published, own, textops::CodePage::gbk());
    const std::size_t n = std::max(theirs.size(), ours.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view a = i < theirs.size() ? theirs[i] : "0";
        const std::string_view b = i < ours.size() ? ours[i] : "0";
        if (const int order = compareNumbers(a, b); order != 0)
            return order > 0;
    }
    return false;
}
