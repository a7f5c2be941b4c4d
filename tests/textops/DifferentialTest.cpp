// The fast replacer against the plain loop, on many generated lines: the same
// line and count when the loop ends within the limits, the same outcome when it
// does not (a limit reached, or a pair that is no character met while ignoring
// case); where the replacement holds the search text, the same line and count
// as the plain one-pass walk.
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textops/ReferenceReplace.h"
#include "textops/encoding/CodePage.h"
#include "textops/search/LineReplacer.h"
#include "textops/encoding/Utf8.h"

using textops::CodePage;

namespace {

// Pieces that lines, search texts and replacements are cut from. Two-byte
// characters whose trail bytes look like ASCII letters, line ends and spaces,
// lead bytes that pair with whatever follows them, letters in both cases.
const std::vector<std::string> kGbkPieces = {
    "a", "A", "b", "B", "\n", "\r", " ", "0",
    "\x81\x41", "\x81\x61", "\xB0\xA1", "\xA1\xB0", "\xA3\xE1", "\xA3\xC1",
    "\xA6\xC1", "\xA6\xA1", "\xA8\xA2", "\xD6\xD0",
    "\x81", "\xA3", "\xE1", "\xC1", "\xFE", "\xFF", "\x7F", "\x80",
};
// Only well-formed characters, so that ignoring case rarely meets a bad pair
// in the line itself (splices still make some).
const std::vector<std::string> kWellFormedPieces = {
    "a", "A", "b", "B", "\n", " ",
    "\x81\x41", "\x81\x61", "\xB0\xA1", "\xA1\xB0", "\xA3\xE1", "\xA3\xC1", "\xA6\xC1", "\xA6\xA1",
};
// Two letters only: the home of loops that never end ('aaba', 'aba', 'baab').
const std::vector<std::string> kTwoLetters = {"a", "b", "A"};
// Code page 936 widened to GB18030: four-byte characters, their halves, and
// the digits and lead bytes they are made of, beside the pieces above.
const std::vector<std::string> kGb18030Pieces = {
    "a", "A", "0", "9", "\n", " ", "\x81\x30\x81\x30", "\x95\x32\x82\x36", "\x84\x31\xA4\x39",
    "\xFE\x39\xFE\x39", "\x81\x30", "\x81", "\xB0\xA1", "\xA3\xE1", "\xA3\xC1", "\x81\x61",
};
// UTF-8: letters whose capitals have another length ("ſ" is "S", "ȿ" is "Ȿ"),
// capitals of their own (the Kelvin sign), title case, accents, Chinese, and
// a character outside the basic plane.
const std::vector<std::string> kUtf8Pieces = {
    "a", "s", "S", "\xC5\xBF" /* ſ */, "i", "I", "\xC4\xB1" /* ı */, "k", "\xE2\x84\xAA" /* Kelvin */,
    "\xC3\xA9" /* é */, "\xC3\x89" /* É */, "\xC8\xBF" /* ȿ */, "\xE2\xB1\xBE" /* Ȿ */,
    "\xC7\x84" /* Ǆ */, "\xC7\x85" /* ǅ */, "\xC7\x86" /* ǆ */, "\xE4\xB8\xAD" /* 中 */,
    "\xF0\x9F\x98\x80" /* 😀 */, "\n", " ",
};
// The same with bytes that are no UTF-8 character, for the lines only.
const std::vector<std::string> kUtf8BadPieces = {
    "a", "s", "\xC5\xBF", "S", "\xE4\xB8\xAD", "\xC5", "\x80", "\xE4\xB8", "\xFF", " ",
};

class Generator {
public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::string pieces(const std::vector<std::string>& alphabet, int maxPieces)
    {
        std::string s;
        const int n = below(maxPieces + 1);
        for (int i = 0; i < n; ++i)
            s += alphabet[static_cast<std::size_t>(below(static_cast<int>(alphabet.size())))];
        return s;
    }

    // A run of pieces cut at any byte, so that it may begin or end inside a
    // two-byte character.
    std::string cut(const std::vector<std::string>& alphabet, int maxPieces, std::size_t maxLen)
    {
        const std::string s = pieces(alphabet, maxPieces);
        if (s.empty())
            return s;
        const std::size_t from = static_cast<std::size_t>(below(static_cast<int>(s.size())));
        const std::size_t len = static_cast<std::size_t>(below(static_cast<int>(maxLen + 1)));
        return s.substr(from, len);
    }

private:
    std::mt19937 rng_;
};

using Outcome = ReferenceOutcome;

struct Config {
    const char* name;
    const textops::Encoding* cp;
    const std::vector<std::string>* alphabet;
    bool matchCase;
    // Search and replacement texts are cut anywhere (else made of whole pieces).
    bool cutTexts = true;
    // The lines' pieces, when not the alphabet's.
    const std::vector<std::string>* lineAlphabet = nullptr;
    bool expectInvalid = false;
    // Lines with bad bytes are mostly refused when case is ignored.
    int minReplaced = 1000;
};

TEST(Differential, FastReplacerAgreesWithThePlainLoop)
{
    const Config configs[] = {
        {"GBK pieces, case matters", &CodePage::gbk(), &kGbkPieces, true},
        {"GBK pieces, case ignored", &CodePage::gbk(), &kGbkPieces, false},
        {"well-formed GBK, case matters", &CodePage::gbk(), &kWellFormedPieces, true},
        {"well-formed GBK, case ignored", &CodePage::gbk(), &kWellFormedPieces, false},
        {"two letters, case matters", &CodePage::gbk(), &kTwoLetters, true},
        {"two letters, case ignored", &CodePage::gbk(), &kTwoLetters, false},
        {"single byte, case matters", &CodePage::singleByte(), &kGbkPieces, true},
        {"single byte, case ignored", &CodePage::singleByte(), &kGbkPieces, false},
        {"GB18030 pieces, case matters", &CodePage::gb18030(), &kGb18030Pieces, true},
        {"GB18030 pieces, case ignored", &CodePage::gb18030(), &kGb18030Pieces, false, true, nullptr, true},
        {"GBK pieces as GB18030, case ignored", &CodePage::gb18030(), &kGbkPieces, false, true, nullptr, true},
        {"UTF-8, case matters", &textops::Utf8::encoding(), &kUtf8Pieces, true, false},
        {"UTF-8, case ignored", &textops::Utf8::encoding(), &kUtf8Pieces, false, false},
        {"UTF-8 with bad bytes, case matters", &textops::Utf8::encoding(), &kUtf8Pieces, true, false, &kUtf8BadPieces},
        {"UTF-8 with bad bytes, case ignored", &textops::Utf8::encoding(), &kUtf8Pieces, false, false, &kUtf8BadPieces, true, 100},
    };
    const std::int64_t passLimits[] = {0, 1, 3, 40, 400};
    const int kReplacers = 6000;  // search and replacement texts per configuration
    const int kLinesEach = 8;     // lines through each replacer, as a file's lines go through one
    std::uint32_t seed = 20240601;
    for (const Config& config : configs) {
        SCOPED_TRACE(config.name);
        Generator gen(seed++);
        std::int64_t done = 0, limited = 0, invalid = 0, replaced = 0, inOnePass = 0;
        for (int r = 0; r < kReplacers; ++r) {
            std::string find = config.cutTexts ? gen.cut(*config.alphabet, 3, 4) : gen.pieces(*config.alphabet, 3);
            if (find.empty())
                find = (*config.alphabet)[0];
            const std::string replace =
                config.cutTexts ? gen.cut(*config.alphabet, 4, 7) : gen.pieces(*config.alphabet, 4);
            std::unique_ptr<textops::LineReplacer> replacer;
            try {
                replacer = std::make_unique<textops::LineReplacer>(find, replace, config.matchCase, *config.cp);
            } catch (const std::invalid_argument&) {
                // Only a search text that is no text of the code page is refused.
                std::string folded = find;
                EXPECT_THROW(textops::upper(folded, *config.cp), std::invalid_argument);
                continue;
            }
            const bool holds = referenceHolds(find, replace, config.matchCase, *config.cp);
            const std::int64_t maxPasses = passLimits[gen.below(5)];
            for (int l = 0; l < kLinesEach; ++l) {
                const std::string line =
                    gen.pieces(config.lineAlphabet != nullptr ? *config.lineAlphabet : *config.alphabet, 10);
                const std::int64_t maxLength =
                    static_cast<std::int64_t>(line.size()) + gen.below(3) * static_cast<std::int64_t>(gen.below(24));
                replacer->setLimits({maxPasses, maxLength});
                const ReferenceOutcome want =
                    referenceReplace(line, find, replace, config.matchCase, *config.cp, maxPasses, maxLength);
                const Outcome got = fastOutcome(*replacer, line);
                ASSERT_EQ(got.kind, want.kind) << "line " << testing::PrintToString(line) << " find "
                                               << testing::PrintToString(find) << " replace "
                                               << testing::PrintToString(replace) << " passes " << maxPasses
                                               << " length " << maxLength;
                ASSERT_EQ(got.line, want.line) << testing::PrintToString(line) << " " << testing::PrintToString(find)
                                               << " -> " << testing::PrintToString(replace);
                ASSERT_EQ(got.count, want.count) << testing::PrintToString(line) << " "
                                                 << testing::PrintToString(find) << " -> "
                                                 << testing::PrintToString(replace);
                done += want.kind == ReferenceOutcome::Done;
                limited += want.kind == ReferenceOutcome::Limit;
                invalid += want.kind == ReferenceOutcome::Invalid;
                replaced += want.count > 0;
                inOnePass += holds && want.count > 0;
            }
        }
        // The generator must reach every outcome it is meant to compare.
        EXPECT_GT(replaced, config.minReplaced);
        EXPECT_GT(inOnePass, 50); // replacements that hold their search text, in one pass
        EXPECT_GT(limited, 100);
        if ((!config.matchCase && config.alphabet == &kGbkPieces && config.cp->hasLeadBytes()) || config.expectInvalid) {
            EXPECT_GT(invalid, 100);
        }
        EXPECT_GT(done, 1000);
    }
}

// With the default limits the result of the plain loop is kept on lines where
// it takes many passes, far beyond the small limits above.
TEST(Differential, DefaultLimitsKeepLongLoops)
{
    Generator gen(7);
    for (int i = 0; i < 120; ++i) {
        const std::string line = gen.pieces(kTwoLetters, 40);
        const std::string find = gen.pieces(kTwoLetters, 3) + "a";
        const std::string replace = gen.pieces(kTwoLetters, 4);
        const ReferenceOutcome want = referenceReplace(line, find, replace, true, CodePage::gbk(), 2000, 100000);
        if (want.kind != ReferenceOutcome::Done)
            continue;
        textops::LineReplacer replacer(find, replace, true, CodePage::gbk());
        std::string got = line;
        EXPECT_EQ(replacer.apply(got), want.count);
        EXPECT_EQ(got, want.line);
    }
}

} // namespace
