// The byte search against std::string_view::find, on texts made of few bytes
// so that needles are often nearly there, at every length around the widths
// of the vector loops and at every alignment.
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "textops/ByteSearch.h"
#include "textops/PairScan.h"

namespace {

// Each vector loop in turn, and none.
class ByteSearchWith : public testing::TestWithParam<textops::PairScan::Vectors> {
protected:
    void SetUp() override { textops::PairScan::useVectors(GetParam()); }
    void TearDown() override { textops::PairScan::useVectors(textops::PairScan::Vectors::Widest); }
};

INSTANTIATE_TEST_SUITE_P(Vectors, ByteSearchWith,
                         testing::Values(textops::PairScan::Vectors::Widest, textops::PairScan::Vectors::Sse2,
                                         textops::PairScan::Vectors::None));

TEST_P(ByteSearchWith, FindsWhatAPlainSearchFinds)
{
    std::mt19937 rng(11);
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const std::string alphabets[] = {"ab", "abl", std::string("a\xB0\xA1 ", 4), "xyz\r\n"};
    for (int round = 0; round < 20000; ++round) {
        const std::string& alphabet = alphabets[static_cast<std::size_t>(below(4))];
        std::string text(static_cast<std::size_t>(below(140)), ' ');
        for (char& c : text)
            c = alphabet[static_cast<std::size_t>(below(static_cast<int>(alphabet.size())))];
        std::string needle(static_cast<std::size_t>(1 + below(40)), ' ');
        for (char& c : needle)
            c = alphabet[static_cast<std::size_t>(below(static_cast<int>(alphabet.size())))];
        // Often a needle that is there, cut from the text.
        if (!text.empty() && below(2) == 0) {
            const std::size_t at = static_cast<std::size_t>(below(static_cast<int>(text.size())));
            needle = text.substr(at, needle.size());
        }
        const textops::ByteSearch search(needle);
        const std::size_t skip = text.empty() ? 0 : static_cast<std::size_t>(below(static_cast<int>(text.size()) + 1));
        const std::string_view view = std::string_view(text).substr(skip);
        const std::size_t want = view.find(needle);
        const char* got = search.find(view.data(), view.size());
        ASSERT_EQ(got == nullptr ? std::string_view::npos : static_cast<std::size_t>(got - view.data()), want)
            << testing::PrintToString(text) << " from " << skip << " needle " << testing::PrintToString(needle);
    }
}

} // namespace
