// The engine's loops over many bytes at a time against plain loops, with each
// vector width in turn (the widest the processor has, SSE2, none), on short
// texts of few kinds of bytes at every length around the widths and at every
// alignment.
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "textops/search/ByteSearch.h"
#include "textops/encoding/CodePage.h"
#include "textops/encoding/Iconv.h"
#include "textops/search/LineScanner.h"
#include "textops/MbText.h"
#include "textops/encoding/Utf8.h"
#include "textops/base/VectorWidth.h"

namespace {

class VectorLoops : public testing::TestWithParam<textops::VectorWidth> {
protected:
    void SetUp() override { textops::setVectorWidth(GetParam()); }
    void TearDown() override { textops::setVectorWidth(textops::VectorWidth::Widest); }

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // Up to `maxPieces` pieces of the alphabet, one after the other.
    std::string pieces(const std::vector<std::string>& alphabet, int maxPieces)
    {
        std::string s;
        for (int n = below(maxPieces + 1); n > 0; --n)
            s += alphabet[static_cast<std::size_t>(below(static_cast<int>(alphabet.size())))];
        return s;
    }

    std::mt19937 rng_{11};
};

INSTANTIATE_TEST_SUITE_P(Widths, VectorLoops,
                         testing::Values(textops::VectorWidth::Widest, textops::VectorWidth::Sse2,
                                         textops::VectorWidth::None));

TEST_P(VectorLoops, ByteSearchFindsWhatAPlainSearchFinds)
{
    const std::vector<std::vector<std::string>> alphabets = {
        {"a", "b"}, {"a", "b", "l"}, {"a", "\xB0\xA1", " "}, {"x", "y", "z", "\r", "\n"}};
    for (int round = 0; round < 20000; ++round) {
        const auto& alphabet = alphabets[static_cast<std::size_t>(below(4))];
        const std::string text = pieces(alphabet, 140);
        std::string needle = pieces(alphabet, 40);
        if (needle.empty())
            needle = alphabet[0];
        // Often a needle that is there, cut from the text.
        if (!text.empty() && below(2) == 0)
            needle = text.substr(static_cast<std::size_t>(below(static_cast<int>(text.size()))), needle.size());
        const textops::ByteSearch search(needle);
        const std::size_t skip = static_cast<std::size_t>(below(static_cast<int>(text.size()) + 1));
        const std::string_view view = std::string_view(text).substr(skip);
        const std::size_t want = view.find(needle);
        const char* got = search.find(view.data(), view.size());
        ASSERT_EQ(got == nullptr ? std::string_view::npos : static_cast<std::size_t>(got - view.data()), want)
            << testing::PrintToString(text) << " from " << skip << " needle " << testing::PrintToString(needle);
    }
}

// Bytes that are no character: what upper-casing each text between NUL bytes rejects.
TEST_P(VectorLoops, InvalidCharactersAreWhatUpperRejects)
{
    struct Case {
        const textops::Encoding* enc;
        std::vector<std::string> alphabet;
    };
    const Case cases[] = {
        {&textops::CodePage::gbk(), {"a", "\xB0\xA1", "\xB0", "\xA1", "\x81", "\x30", "\x7F", "\xFF", "\n", std::string(1, '\0')}},
        {&textops::CodePage::gb18030(), {"a", "\xB0\xA1", "\x81\x30", "\x81", "\x30", "\x39", "\xFF", "\r", std::string(1, '\0')}},
        {&textops::Utf8::encoding(), {"a", "\xE4\xB8\xAD", "\xC5\xBF", "\xE4", "\xB8", "\xF0\x9F\x98\x80", "\xC0", std::string(1, '\0')}},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 4000; ++round) {
            // Mostly one bad piece or none in a long run of good ones.
            std::vector<std::string> good(c.alphabet.begin(), c.alphabet.begin() + 2);
            std::string text = pieces(good, 90);
            if (below(3) != 0)
                text.insert(static_cast<std::size_t>(below(static_cast<int>(text.size()) + 1)), pieces(c.alphabet, 2));
            bool want = false;
            std::size_t from = 0;
            for (;;) {
                const std::size_t nul = text.find('\0', from);
                std::string piece = text.substr(from, nul == std::string::npos ? std::string::npos : nul - from);
                try {
                    textops::upper(piece, *c.enc);
                } catch (const std::invalid_argument&) {
                    want = true;
                }
                if (nul == std::string::npos)
                    break;
                from = nul + 1;
            }
            ASSERT_EQ(textops::hasInvalidCharacter(text, *c.enc), want)
                << c.enc->displayName() << " " << testing::PrintToString(text);
        }
    }
}

// Lines that go out as they are on disk: no NUL, and in text mode no LF without a CR before it.
TEST_P(VectorLoops, AsOnDiskMeansNoNulAndNoLoneLf)
{
    const std::vector<std::string> alphabet = {"ab", "\r\n", "\r", "c", std::string("\r\n\r\n")};
    const std::vector<std::string> rare = {"\n", std::string(1, '\0'), "\r\n"};
    for (int round = 0; round < 20000; ++round) {
        std::string text = pieces(alphabet, 60);
        if (below(2) == 0)
            text.insert(static_cast<std::size_t>(below(static_cast<int>(text.size()) + 1)), pieces(rare, 1));
        for (bool textMode : {true, false}) {
            bool want = true;
            for (std::size_t k = 0; k < text.size(); ++k)
                if (text[k] == '\0' || (textMode && text[k] == '\n' && (k == 0 || text[k - 1] != '\r')))
                    want = false;
            ASSERT_EQ(textops::asOnDisk(text, textMode), want) << testing::PrintToString(text) << textMode;
        }
    }
}

// The length of the well-formed UTF-8 at the start, as a walk of one character at a time finds it.
TEST_P(VectorLoops, Utf8PrefixIsWhatAWalkFinds)
{
    const std::vector<std::string> good = {"a", "\xE4\xB8\xAD", "\xC3\xA9", "\xF0\x9F\x98\x80", "\r\n", std::string(1, '\0'),
                                           "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF", "\xE0\xA0\x80"};
    const std::vector<std::string> bad = {"\x80", "\xC0\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF",
                                          "\xF4\x90\x80\x80", "\xF5", "\xFF", "\xE4\xB8", "\xE4", "\xF0\x9F\x98", "\xC3"};
    for (int round = 0; round < 20000; ++round) {
        // Now and then longer than the groups of steps that the vector loop checks at once.
        std::string text = pieces(good, below(4) == 0 ? 300 : 70);
        if (below(3) != 0)
            text.insert(static_cast<std::size_t>(below(static_cast<int>(text.size()) + 1)), pieces(bad, 1));
        // Sometimes cut anywhere, so that the end may cut a character.
        if (below(4) == 0 && !text.empty())
            text.resize(static_cast<std::size_t>(below(static_cast<int>(text.size()))));
        std::size_t want = 0;
        while (want < text.size()) {
            const std::size_t len = textops::wellFormedUtf8Length(std::string_view(text).substr(want));
            if (len == 0)
                break;
            want += len;
        }
        ASSERT_EQ(textops::validUtf8Prefix(text), want) << testing::PrintToString(text);
    }
}

} // namespace
