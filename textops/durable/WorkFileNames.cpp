// WorkFileNames: the names of the files the engine makes beside the ones it edits, in one place.
#include "textops/durable/WorkFileNames.h"

#include <algorithm>

namespace textops {

namespace {

// The stem and the extension bracket the optional number of a work file name; isWorkFileName
// checks a name against both.
constexpr std::string_view kWorkStem = "tempKiv";
constexpr std::string_view kWorkExtension = ".txt";
constexpr std::string_view kHiddenStem = ".tempKiv-";

} // namespace

std::string workFileName(int n)
{
    std::string name(kWorkStem);
    // No digits for 0 or below: workFileName(0) gives "tempKiv.txt", workFileName(3) gives
    // "tempKiv3.txt".
    if (n > 0)
        name += std::to_string(n);
    name += kWorkExtension;
    return name;
}

std::string hiddenFileName(unsigned number, const char* suffix)
{
    return std::string(kHiddenStem) + std::to_string(number) + suffix;
}

std::string backupName(const std::string& name, const std::string& suffix)
{
    return name + suffix;
}

bool isWorkFileName(std::string_view name)
{
    // Any name starting with the hidden stem counts, whatever follows it.
    if (name.substr(0, kHiddenStem.size()) == kHiddenStem)
        return true;
    // The length test comes first, so a name shorter than stem plus extension is refused before
    // the suffix is taken.
    if (name.size() < kWorkStem.size() + kWorkExtension.size() || name.substr(0, kWorkStem.size()) != kWorkStem ||
        name.substr(name.size() - kWorkExtension.size()) != kWorkExtension)
        return false;
    const std::string_view number = name.substr(kWorkStem.size(), name.size() - kWorkStem.size() - kWorkExtension.size());
    // An empty middle passes, matching "tempKiv.txt"; so does "tempKiv007.txt".
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace textops
