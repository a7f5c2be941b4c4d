// Replace and append in files of each encoding, on real files: the file's
// encoding is found from its bytes, the texts are converted into it, UTF-8
// files keep their line ends and byte-order mark, and nothing outside the
// replaced text ever changes.
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textops/FileBytes.h"
#include "tests/textops/ReferenceReplace.h"
#include "tests/textops/TempFolder.h"
#include "textops/encoding/CodePage.h"
#include "textops/FileAppend.h"
#include "textops/FileReplace.h"
#include "textops/RegexReplace.h"
#include "textops/MbText.h"
#include "textops/encoding/Utf8.h"

namespace {

using textops::Failure;
using textops::FileOptions;
using textops::Outcome;

FileOptions utf8Texts(textops::EncodingChoice choice = textops::EncodingChoice::Auto)
{
    FileOptions options;
    options.textForm = textops::TextForm::Utf8;
    options.encoding = choice;
    return options;
}

struct ReplaceCase {
    const char* name;
    std::string before;
    std::string find; // UTF-8, as tarn-cli hands it on
    std::string replace;
    bool matchCase;
    std::int64_t count;
    std::string after;
};

TEST(FileEncoding, ReplaceInEachEncoding)
{
    const ReplaceCase cases[] = {
        // UTF-8: found, written in UTF-8, line ends and mark kept
        {"UTF-8, LF", "中文Abc\n价格\n", "价格", "成本", true, 1, "中文Abc\n成本\n"},
        {"UTF-8, CR LF and no final line end", "价格\r\n价格", "价格", "成本", true, 2, "成本\r\n成本"},
        {"UTF-8, CR", "a价格\rb\r", "价格", "x", true, 1, "ax\rb\r"},
        {"UTF-8, mixed line ends", "价\n格\r\n价格\r", "价格", "-", true, 1, "价\n格\r\n-\r"},
        {"UTF-8 mark kept", "\xEF\xBB\xBF" "abc 价\n", "abc", "xyz", true, 1, "\xEF\xBB\xBF" "xyz 价\n"},
        {"UTF-8 mark is no part of the text", "\xEF\xBB\xBF" "abc 价\n", "\xEF\xBB\xBF" "abc", "x", true, 0, "\xEF\xBB\xBF" "abc 价\n"},
        {"UTF-8, case ignored", "中文Abc ÉCOLE école\n", "abc", "x", false, 1, "中文x ÉCOLE école\n"},
        {"UTF-8, accented letters ignoring case", "ÉCOLE école\n", "École", "É", false, 2, "É É\n"},
        {"UTF-8, a capital of another length", "ſtop STOP\n", "stop", "go", false, 2, "go go\n"},
        {"UTF-8, title case", "Ǆ ǅ ǆ\n", "ǆ", "x", false, 3, "x x x\n"},
        {"UTF-8, splices meet across a character", "中中文文\n", "中文", "", true, 2, "\n"},
        // code page 936, widened to GB18030
        {"GBK text, its LF kept", "\xD6\xD0\xCE\xC4 Abc\n", "abc", "x", false, 1, "\xD6\xD0\xCE\xC4 x\n"},
        {"GBK, Chinese text converted", "x\xB0\xA1y\r\n", "啊", "中", true, 1, "x\xD6\xD0y\r\n"},
        {"GB18030 four-byte character, case ignored", "\x95\x32\x82\x36 abc\r\n", "ABC", "x", false, 1, "\x95\x32\x82\x36 x\r\n"},
        {"GB18030 four-byte character found by its text", "a\x95\x32\x82\x36" "b\r\n", "\xF0\xA0\x80\x80", "=", true, 1, "a=b\r\n"},
        {"never an ASCII match inside a two-byte character", "\x81\x41 b\r\n", "A", "x", true, 0, "\x81\x41 b\r\n"},
        {"never a digit inside a four-byte character", "\x81\x30\x81\x30\r\n", "0", "x", true, 0, "\x81\x30\x81\x30\r\n"},
        {"a character outside GBK in its GB18030 form", "one\r\n", "o", "😀", true, 1, "\x94\x39\xFC\x36ne\r\n"},
        {"ASCII file taken as code page 936", "abc\n", "b", "中", true, 1, "a\xD6\xD0" "c\n"},
    };
    TempFolder folder;
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("f.txt", c.before);
        const Outcome o = textops::replaceInFile("f.txt", c.find, c.replace, c.matchCase, utf8Texts());
        EXPECT_FALSE(o.failed()) << static_cast<int>(o.failure);
        EXPECT_EQ(o.count, c.count);
        EXPECT_EQ(readBytes("f.txt"), c.after);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"f.txt"});
    }
}

struct AppendCase {
    const char* name;
    std::string before;
    std::string content;
    bool onlyIfAbsent;
    bool matchCase;
    bool appended;
    std::string after;
};

TEST(FileEncoding, AppendInEachEncoding)
{
    const AppendCase cases[] = {
        {"UTF-8, LF", "a中\nb\n", "新行", false, true, true, "a中\nb\n新行\n"},
        {"UTF-8, CR LF, last line without end", "a中\r\nb", "新行", false, true, true, "a中\r\nb\r\n新行\r\n"},
        {"UTF-8, CR", "中\r", "新行", false, true, true, "中\r新行\r"},
        {"UTF-8 mark only", "\xEF\xBB\xBF", "新", false, true, true, "\xEF\xBB\xBF新\n"},
        {"UTF-8, present with CR LF", "x中\r\n中文\r\n", "中文", true, true, false, "x中\r\n中文\r\n"},
        {"UTF-8, present with CR", "x中\r中文 \r", "中文", true, true, false, "x中\r中文 \r"},
        {"UTF-8, present ignoring case", "中\nÉCOLE\n", "école", true, false, false, "中\nÉCOLE\n"},
        {"UTF-8, present ignoring a capital of another length", "中\nſtop\n", "STOP", true, false, false, "中\nſtop\n"},
        {"UTF-8 mark is no part of the first line", "\xEF\xBB\xBF中\n", "中", true, true, false, "\xEF\xBB\xBF中\n"},
        {"code page 936", "x\r\n", "新", false, true, true, "x\r\n\r\n\xD0\xC2\r\n"},
        {"code page 936, present", "x\r\n\xD0\xC2\r\n", "新", true, true, false, "x\r\n\xD0\xC2\r\n"},
    };
    TempFolder folder;
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("f.txt", c.before);
        const Outcome o = textops::appendLine("f.txt", c.content, c.onlyIfAbsent, c.matchCase, utf8Texts());
        EXPECT_FALSE(o.failed()) << static_cast<int>(o.failure);
        EXPECT_EQ(o.done(), c.appended);
        EXPECT_EQ(readBytes("f.txt"), c.after);
    }
}

// Every line keeps its line end in every encoding: a replace changes no line
// end, and an append writes the file's own last line end (CR LF, LF or CR).
// A code-page file gains a line end, the content and a line end, CR LF when
// it has none; a UTF-8 file gains the content as its new last line, LF when it
// has none.
TEST(FileEncoding, EveryLineKeepsItsLineEnd)
{
    const struct {
        const char* name;
        std::string ends[3]; // after each of the three lines; the last may be none
        std::string codePageAppend; // what an append of "new" adds
        std::string utf8Append;
    } styles[] = {
        {"LF", {"\n", "\n", "\n"}, "\nnew\n", "new\n"},
        {"CR LF", {"\r\n", "\r\n", "\r\n"}, "\r\nnew\r\n", "new\r\n"},
        {"CR", {"\r", "\r", "\r"}, "\rnew\r", "new\r"},
        {"mixed", {"\r\n", "\r", "\n"}, "\nnew\n", "new\n"},
        {"mixed, the last line without one", {"\n", "\r\n", ""}, "\r\nnew\r\n", "\r\nnew\r\n"},
        {"none", {"", "", ""}, "\r\nnew\r\n", "\nnew\n"},
    };
    const struct {
        const char* name;
        std::string first; // the first line's text, which the encoding is found from
        bool utf8;
    } encodings[] = {
        {"GBK", "\xD6\xD0\xCE\xC4 x", false},
        {"ASCII", "plain x", false},
        {"UTF-8", "中文 x", true},
    };
    TempFolder folder;
    for (const auto& enc : encodings) {
        for (const auto& style : styles) {
            SCOPED_TRACE(std::string(enc.name) + ", " + style.name);
            // Three lines, or one when the file has no line end at all.
            auto file = [&](const std::string& x) {
                std::string first = enc.first;
                first.replace(first.size() - 1, 1, x);
                if (style.ends[0].empty())
                    return first;
                return first + style.ends[0] + "b " + x + style.ends[1] + "c " + x + style.ends[2];
            };
            writeBytes("f.txt", file("x"));
            const Outcome replaced = textops::replaceInFile("f.txt", "x", "yy", true, utf8Texts());
            EXPECT_EQ(replaced.count, style.ends[0].empty() ? 1 : 3);
            EXPECT_EQ(readBytes("f.txt"), file("yy"));

            writeBytes("f.txt", file("x"));
            EXPECT_TRUE(textops::appendLine("f.txt", "new", false, true, utf8Texts()).done());
            EXPECT_EQ(readBytes("f.txt"), file("x") + (enc.utf8 ? style.utf8Append : style.codePageAppend));
        }
    }
}

std::string asciiLines(std::size_t size)
{
    std::string s;
    while (s.size() < size)
        s += "plain ASCII line with a word in it\n";
    return s;
}

// A file whose start is UTF-8 and whose later part is not: nothing is changed,
// and the message says why.
TEST(FileEncoding, LaterPartThatContradictsTheStartChangesNothing)
{
    TempFolder folder;
    const std::string before = "中文 word\n" + asciiLines(3u << 20) + "\xD6\xD0 word\n";
    writeBytes("f.txt", before);
    Outcome o = textops::replaceInFile("f.txt", "word", "x", true, utf8Texts());
    EXPECT_EQ(o.failure, Failure::EncodingContradiction);
    o = textops::appendLine("f.txt", "新", false, true, utf8Texts());
    EXPECT_EQ(o.failure, Failure::EncodingContradiction);
    o = textops::appendLine("f.txt", "新", true, true, utf8Texts());
    EXPECT_EQ(o.failure, Failure::EncodingContradiction);
    EXPECT_EQ(readBytes("f.txt"), before);
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"f.txt"});
    // Told which it is, the file is edited as GB18030 (its first line's bytes
    // happen to be GBK text as well).
    o = textops::replaceInFile("f.txt", "word", "x", true, utf8Texts(textops::EncodingChoice::Gb18030));
    EXPECT_TRUE(o.done());
}

// A short file that starts as UTF-8 and goes on in GBK is neither: every
// search refuses it alike, with the message that says so (ignoring case, it
// was "Encountered an improper argument.", and a regular expression edited
// it as GBK). A GBK file whose first characters happen to be UTF-8 too stays GBK.
TEST(FileEncoding, AFileOfUtf8ThenGbkIsRefusedByEverySearch)
{
    TempFolder folder;
    const std::string mixed = "\xE4\xB8\xAD\nhello\n\xD6\xD0 hello\n"; // 中 in UTF-8, its last byte before the LF
    const textops::RegexSearch regex("hello", "bye", textops::TextForm::Utf8, {});
    writeBytes("f.txt", mixed);
    for (const bool matchCase : {false, true}) {
        EXPECT_EQ(textops::replaceInFile("f.txt", "hello", "bye", matchCase, utf8Texts()).failure,
                  Failure::EncodingContradiction);
    }
    EXPECT_EQ(textops::replaceRegexInFile("f.txt", regex, utf8Texts()).failure, Failure::EncodingContradiction);
    EXPECT_EQ(textops::appendLine("f.txt", "x", true, false, utf8Texts()).failure, Failure::EncodingContradiction);
    EXPECT_EQ(readBytes("f.txt"), mixed);

    writeBytes("g.txt", "\xC3\xA9 hello\n\xD6\xD0 hello\n"); // 茅 in GBK, é in UTF-8; then 中 in GBK
    EXPECT_EQ(textops::replaceInFile("g.txt", "hello", "bye", false, utf8Texts()).count, 2);
}

TEST(FileEncoding, ChosenEncodingRefusesFilesNotValidInIt)
{
    const struct {
        const char* name;
        std::string bytes;
        textops::EncodingChoice choice;
        Failure failure;
    } cases[] = {
        {"GBK file as UTF-8", "\xD6\xD0 a\r\n", textops::EncodingChoice::Utf8, Failure::NotValidInEncoding},
        {"four-byte character as classic GBK", "\x95\x32\x82\x36 a\r\n", textops::EncodingChoice::Gbk, Failure::NotValidInEncoding},
        {"pair that is no character as GB18030", "\x81\x20 a\r\n", textops::EncodingChoice::Gb18030, Failure::NotValidInEncoding},
        {"UTF-16 whatever was chosen", std::string("\xFF\xFE" "a\0", 4), textops::EncodingChoice::Utf8, Failure::Utf16File},
        {"a character GBK cannot hold", "a\r\n", textops::EncodingChoice::Gbk, Failure::TextNotRepresentable},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("f.txt", c.bytes);
        const std::string replacement = c.failure == Failure::TextNotRepresentable ? "😀" : "b";
        EXPECT_EQ(textops::replaceInFile("f.txt", "a", replacement, true, utf8Texts(c.choice)).failure, c.failure);
        EXPECT_EQ(textops::appendLine("f.txt", replacement, false, true, utf8Texts(c.choice)).failure, c.failure);
        EXPECT_EQ(readBytes("f.txt"), c.bytes);
    }
}

// Splits bytes into raw lines: each ends after LF, CR LF or a CR alone.
std::vector<std::string> rawLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            lines.push_back(bytes.substr(from, i + 1 - from));
            from = i + 1;
        }
    }
    lines.push_back(bytes.substr(from));
    return lines;
}

// What a replace must leave, from the plain loop applied to each raw line,
// line end included: every byte that is not replaced stays as it was.
std::string expectedFile(const std::string& before, std::size_t bom, const std::string& find,
                         const std::string& replace, bool matchCase, const textops::Encoding& enc,
                         std::int64_t& count)
{
    std::string out = before.substr(0, bom);
    count = 0;
    for (const std::string& line : rawLines(before.substr(bom))) {
        const ReferenceOutcome r = referenceReplace(line, find, replace, matchCase, enc, 1 << 20, 1 << 20);
        out += r.line;
        count += r.count;
    }
    return out;
}

struct PropertyFile {
    std::string name;
    std::string bytes;
    const textops::Encoding* enc;
    std::size_t bom;
};

struct Edit {
    std::string find, replace;
};

// Replaces in the file and appends to it: the file is unchanged or holds
// exactly what the plain loop gives, with the count it gives, valid in its
// own encoding; an append adds to the end and changes nothing before it.
void expectOnlyTheReplacedTextChanges(const PropertyFile& f, const Edit& e, bool matchCase)
{
    SCOPED_TRACE(f.name + ": " + e.find + " -> " + e.replace + (matchCase ? ", case matters" : ", case ignored"));
    writeBytes("f.txt", f.bytes);
    const Outcome o = textops::replaceInFile("f.txt", e.find, e.replace, matchCase, utf8Texts());
    ASSERT_FALSE(o.failed()) << static_cast<int>(o.failure);
    const std::string after = readBytes("f.txt");
    const std::string find = f.enc->fromUtf8(e.find);
    const std::string replace = f.enc->fromUtf8(e.replace);
    std::int64_t count = 0;
    const std::string expected = expectedFile(f.bytes, f.bom, find, replace, matchCase, *f.enc, count);
    EXPECT_EQ(o.count, count);
    EXPECT_EQ(after, o.count == 0 ? f.bytes : expected);
    if (f.enc->fastPath() == textops::Encoding::FastPath::Utf8) {
        EXPECT_EQ(textops::validUtf8Prefix(after), after.size());
    } else {
        EXPECT_FALSE(textops::hasInvalidCharacter(after, *f.enc));
    }

    writeBytes("f.txt", f.bytes);
    ASSERT_TRUE(textops::appendLine("f.txt", e.replace, false, true, utf8Texts()).done());
    const std::string appended = readBytes("f.txt");
    EXPECT_EQ(appended.substr(0, f.bytes.size()), f.bytes);
    if (f.enc->fastPath() == textops::Encoding::FastPath::Utf8) {
        EXPECT_EQ(textops::validUtf8Prefix(appended), appended.size());
    }
}

const Edit kEdits[] = {
    {"abc", "X"}, {"中", "华"}, {"c", ""}, {"STOP", "ſ"}, {"école", "É"}, {"\xF0\xA0\x80\x80", "y"}, {"0", "1"},
    {"价格", "价"}, {"abc", "abcd"}, {"中", "中文"},
};

// Whatever is done to whichever file, the file is unchanged or holds exactly
// what the plain loop gives, valid in its own encoding: nothing outside the
// replaced text changes, and nothing is ever written in another encoding.
TEST(FileEncoding, NothingOutsideTheReplacedTextChanges)
{
    const PropertyFile files[] = {
        {"UTF-8, LF", "中文 Straße ſtop\nÉcole école\nlast", &textops::Utf8::encoding(), 0},
        {"UTF-8, CR LF", "中文 abc\r\nABC 价格\r\n", &textops::Utf8::encoding(), 0},
        {"UTF-8, CR and mark", "\xEF\xBB\xBF" "abc\r中 ǅ\r", &textops::Utf8::encoding(), 3},
        {"GBK", "\xD6\xD0\xCE\xC4 abc\r\nABC\n\xB0\xA1\r", &textops::CodePage::gb18030(), 0},
        {"GB18030", "\x95\x32\x82\x36 abc\r\n\x81\x30\x81\x30" "0\r\n", &textops::CodePage::gb18030(), 0},
    };
    TempFolder folder;
    for (const PropertyFile& f : files) {
        for (const Edit& e : kEdits) {
            for (bool matchCase : {true, false})
                expectOnlyTheReplacedTextChanges(f, e, matchCase);
        }
    }
}

// The same on generated files: GBK, ASCII and UTF-8 text with every kind of
// line end (LF, CR LF, CR), mixed, and a last line with or without one.
TEST(FileEncoding, NothingOutsideTheReplacedTextChangesInGeneratedFiles)
{
    const struct {
        const char* name;
        std::string start; // fixes the encoding that is found
        std::vector<std::string> pieces;
        const textops::Encoding* enc;
    } configs[] = {
        {"GBK", "\xD6\xD0 ", {"abc", "ABC", "c", "0", " ", "\xD6\xD0", "\xB0\xA1", "\x95\x32\x82\x36", "\n", "\r\n", "\r"},
         &textops::CodePage::gb18030()},
        {"ASCII", "", {"abc", "ABC", "c", "0", "x", " ", "\n", "\r\n", "\r"}, &textops::CodePage::gb18030()},
        {"UTF-8", "中文 ", {"abc", "ABC", "中", "ſtop", "STOP", "école", "É", "0", " ", "\n", "\r\n", "\r"},
         &textops::Utf8::encoding()},
    };
    std::mt19937 rng(20250721);
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    TempFolder folder;
    for (const auto& config : configs) {
        for (int round = 0; round < 40; ++round) {
            PropertyFile f{std::string(config.name) + " #" + std::to_string(round), config.start, config.enc, 0};
            for (std::size_t n = below(30); n > 0; --n)
                f.bytes += config.pieces[below(config.pieces.size())];
            expectOnlyTheReplacedTextChanges(f, kEdits[below(std::size(kEdits))], below(2) == 0);
        }
    }
}

} // namespace
