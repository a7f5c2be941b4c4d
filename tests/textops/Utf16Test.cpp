// UTF-16 files, little- and big-endian, with and without a mark: found,
// searched and edited in their own encoding, every unit outside the replaced
// text kept; malformed ones refused with nothing written.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textops/FileBytes.h"
#include "tests/textops/ReferenceReplace.h"
#include "tests/textops/TempFolder.h"
#include "textops/FileAppend.h"
#include "textops/FileReplace.h"
#include "textops/RegexReplace.h"
#include "textops/pass/LinePass.h"
#include "textops/pass/Utf16Pass.h"
#include "textops/base/FileSystem.h"
#include "textops/base/FileError.h"
#include "textops/encoding/EncodingDetection.h"
#include "textops/encoding/FileEncoding.h"
#include "textops/encoding/Utf16.h"
#include "textops/encoding/Utf8.h"
#include "textops/search/LiteralMatcher.h"

namespace {

using textops::EncodingChoice;
using textops::Failure;
using textops::FileOptions;
using textops::Outcome;

enum class Form { LeMark, BeMark, Le, Be };

// A plain encoder, apart from the engine's: UTF-8 text as UTF-16 bytes.
std::string u16(const std::string& utf8, Form form)
{
    const bool be = form == Form::BeMark || form == Form::Be;
    std::string out;
    if (form == Form::LeMark)
        out = "\xFF\xFE";
    if (form == Form::BeMark)
        out = "\xFE\xFF";
    auto unit = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += be ? hi : lo;
        out += be ? lo : hi;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        for (std::size_t k = 1; k < len; ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
        i += len;
    }
    return out;
}

// The raw lines of a text, each with its line end (LF, CR LF or CR).
std::vector<std::string> rawLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        line += text[i];
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            lines.push_back(line);
            line.clear();
        }
    }
    lines.push_back(line);
    return lines;
}

FileOptions options(EncodingChoice choice = EncodingChoice::Auto)
{
    FileOptions o;
    o.textForm = textops::TextForm::Utf8;
    o.encoding = choice;
    return o;
}

struct ReplaceCase {
    const char* name;
    Form form;
    std::string before; // UTF-8, written as UTF-16 in `form`
    std::string find, replace;
    bool matchCase;
    std::int64_t count;
    std::string after;
    EncodingChoice choice = EncodingChoice::Auto;
};

TEST(Utf16, ReplaceKeepsMarkLineEndsAndEveryOtherUnit)
{
    const ReplaceCase cases[] = {
        {"LE mark, CR LF", Form::LeMark, "Hello 世界\r\nsecond\r\n", "世界", "World", true, 1, "Hello World\r\nsecond\r\n"},
        {"BE mark, LF", Form::BeMark, "abc\nabc\n", "b", "xyz", true, 2, "axyzc\naxyzc\n"},
        {"LE without a mark, CR", Form::Le, "one\rtwo\r", "two", "2", true, 1, "one\r2\r"},
        {"BE without a mark, mixed and no last line end", Form::Be, "a\r\nb\nc\rab", "b", "B", true, 2, "a\r\nB\nc\raB"},
        {"a character outside the BMP in the text", Form::LeMark, "x𝄞y\r\n", "y", "z", true, 1, "x𝄞z\r\n"},
        {"a character outside the BMP searched", Form::BeMark, "𝄞 and 𝄞\n", "𝄞", "♪", true, 2, "♪ and ♪\n"},
        {"into a character outside the BMP", Form::LeMark, "ab\n", "b", "😀", true, 1, "a😀\n"},
        {"case ignored, Latin", Form::LeMark, "Abc ABC abc\r\n", "aBC", "x", false, 3, "x x x\r\n"},
        {"case ignored, Greek", Form::BeMark, "ΣΟΦΙΑ σοφια\n", "Σοφια", "x", false, 2, "x x\n"},
        {"case ignored, full-width", Form::LeMark, "ＡＢＣ ａｂｃ\r\n", "ａＢｃ", "x", false, 2, "x x\r\n"},
        {"case matters", Form::LeMark, "Abc abc\r\n", "abc", "x", true, 1, "Abc x\r\n"},
        {"the mark is no part of the text", Form::LeMark, "abc\n", "\uFEFFabc", "x", true, 0, "abc\n"},
        {"a NUL unit is kept", Form::LeMark, std::string("a\0b\n", 4), "b", "c", true, 1, std::string("a\0c\n", 4)},
        {"Chinese without a mark, encoding named", Form::Be, "价格价格", "价格", "成本", true, 2, "成本成本",
         EncodingChoice::Utf16Be},
        // The lines before the first change are read again, through the decoder, when it is met.
        {"a match far into the file", Form::LeMark, std::string(3u << 20, 'x') + "\r\nab\r\n", "b", "c", true, 1,
         std::string(3u << 20, 'x') + "\r\nac\r\n"},
        {"a mark, encoding named", Form::LeMark, "ab\n", "b", "c", true, 1, "ac\n", EncodingChoice::Utf16Le},
        // Matching case, the text is looked for in the file's bytes: only at a unit's start.
        // (00 41 | 00 0A: read a byte off, an A and then a line end.)
        {"LE: the bytes of A across two units", Form::LeMark, "䄀\xE0\xA8\x80一A", "A", "B", true, 1, "䄀\xE0\xA8\x80一B"},
        {"BE: the bytes of A across two units", Form::Be, "一䄀\n", "A", "B", true, 0, "一䄀\n", EncodingChoice::Utf16Be},
        // A CR LF that one read of the file cuts (the CR ends the first MiB) is one line end.
        {"a CR LF cut by a read", Form::LeMark, std::string((1u << 19) - 2, 'x') + "\r\nab\r\n", "x\r\n", "y\r\n", true, 1,
         std::string((1u << 19) - 3, 'x') + "y\r\nab\r\n"},
    };
    TempFolder folder;
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = u16(c.before, c.form);
        const std::string after = u16(c.after, c.form);
        writeBytes("f.txt", bytes);
        const Outcome o = textops::replaceInFile("f.txt", c.find, c.replace, c.matchCase, options(c.choice));
        ASSERT_FALSE(o.failed()) << static_cast<int>(o.failure);
        EXPECT_EQ(o.count, c.count);
        EXPECT_EQ(readBytes("f.txt"), c.count == 0 ? bytes : after);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"f.txt"});
    }
}

// Regular expressions read a UTF-16 file as its text, line by line or whole,
// and write every unit outside a match back as it was.
TEST(Utf16, RegularExpressionsInLinesAndInTheWholeFile)
{
    struct RegexCase {
        const char* name;
        Form form;
        std::string before, pattern, replacement;
        bool multiline;
        std::int64_t count;
        std::string after;
    };
    const RegexCase cases[] = {
        {"'.' is one character outside the BMP", Form::LeMark, "x𝄞y\r\nxy\r\n", "x.y", "[$0]", false, 1, "[x𝄞y]\r\nxy\r\n"},
        {"captures, each line end kept", Form::Be, "a=1\rb=2\nc\r\n", R"((\w)=(\d))", "$2:$1", false, 2, "1:a\r2:b\nc\r\n"},
        {"case ignored, Greek", Form::BeMark, "ΣΟΦΙΑ\n", "σοφια", "x", false, 1, "x\n"},
        {"$ before each line end", Form::LeMark, "ab\r\n世\r", "$", ";", false, 2, "ab;\r\n世;\r"},
        {"the whole file: a match that joins lines", Form::LeMark, "one,\r\ntwo 𝄞\r\n", R"(,\R)", ", ", true, 1, "one, two 𝄞\r\n"},
        {"the whole file: \\A once, after the mark", Form::BeMark, "a\nb\n", R"(\A)", ">", true, 1, ">a\nb\n"},
    };
    TempFolder folder;
    for (const RegexCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = u16(c.before, c.form);
        textops::RegexSearch::Settings settings;
        settings.matchCase = false;
        settings.multiline = c.multiline;
        const textops::RegexSearch search(c.pattern, c.replacement, textops::TextForm::Utf8, settings);
        writeBytes("f.txt", bytes);
        // The dry run counts what the real run does and changes nothing.
        struct Quiet : textops::DiffObserver {
            void fileDiff(textops::FileDiff) override {}
        } quiet;
        FileOptions dry = options();
        dry.preview = &quiet;
        const Outcome preview = textops::replaceRegexInFile("f.txt", search, dry);
        EXPECT_EQ(preview.count, c.count);
        EXPECT_EQ(readBytes("f.txt"), bytes);
        const Outcome o = textops::replaceRegexInFile("f.txt", search, options());
        ASSERT_FALSE(o.failed()) << static_cast<int>(o.failure);
        EXPECT_EQ(o.count, c.count);
        EXPECT_EQ(readBytes("f.txt"), u16(c.after, c.form));
    }
}

struct AppendCase {
    const char* name;
    Form form;
    std::optional<std::string> before; // nothing: no file
    std::string content;
    bool onlyIfAbsent, matchCase;
    bool appended;
    std::string after;
    EncodingChoice choice = EncodingChoice::Auto;
};

TEST(Utf16, AppendWithTheFilesOwnLastLineEndAndNoMarkInTheMiddle)
{
    const AppendCase cases[] = {
        {"after a last line end", Form::LeMark, "a\r\nb\r\n", "新", false, true, true, "a\r\nb\r\n新\r\n"},
        {"after a last line without one", Form::BeMark, "a\nb", "c", false, true, true, "a\nb\nc\n"},
        {"a CR file", Form::Le, "ab\rcd\r", "ef", false, true, true, "ab\rcd\ref\r"},
        {"a file that is its mark only", Form::LeMark, "", "x", false, true, true, "x\n"},
        {"present, case ignored", Form::LeMark, "x\r\nABC  \r\n", "abc", true, false, false, "x\r\nABC  \r\n"},
        {"present as the last line", Form::BeMark, "x\n𝄞", "𝄞", true, true, false, "x\n𝄞"},
        {"absent with case matching", Form::LeMark, "x\r\nABC\r\n", "abc", true, true, true, "x\r\nABC\r\nabc\r\n"},
        {"a missing file, encoding named: no mark", Form::Be, std::nullopt, "ab", true, true, true, "ab\n",
         EncodingChoice::Utf16Be},
    };
    TempFolder folder;
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink("f.txt");
        if (c.before)
            writeBytes("f.txt", u16(*c.before, c.form));
        const Outcome o = textops::appendLine("f.txt", c.content, c.onlyIfAbsent, c.matchCase, options(c.choice));
        ASSERT_FALSE(o.failed()) << static_cast<int>(o.failure);
        EXPECT_EQ(o.done(), c.appended);
        EXPECT_EQ(readBytes("f.txt"), u16(c.after, c.form));
    }
}

// An odd length or a surrogate out of its pair: refused, nothing written, no work file.
TEST(Utf16, MalformedFilesAreRefusedAndUnchanged)
{
    const struct {
        const char* name;
        std::string bytes;
        EncodingChoice choice;
    } cases[] = {
        {"odd length, LE mark", std::string("\xFF\xFE" "a\0b\0\n", 7), EncodingChoice::Auto},
        {"odd length, encoding named", std::string("a\0b", 3), EncodingChoice::Utf16Le},
        {"a lead surrogate alone", std::string("\xFF\xFE" "a\0\x00\xD8" "a\0\n\0", 10), EncodingChoice::Auto},
        {"a trail surrogate alone", std::string("\xFE\xFF\0a\xDC\x00\0a", 8), EncodingChoice::Auto},
        {"a lead surrogate at the end", std::string("\xFF\xFE" "a\0\n\0\x3D\xD8", 8), EncodingChoice::Auto},
        {"far into the file", "\xFF\xFE" + u16(std::string(3u << 20, 'a') + "\n", Form::Le) + std::string("\x00\xDC", 2),
         EncodingChoice::Auto},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("f.txt", c.bytes);
        for (bool matchCase : {false, true}) {
            const Outcome r = textops::replaceInFile("f.txt", "a", "b", matchCase, options(c.choice));
            EXPECT_EQ(r.failure, Failure::Utf16Malformed);
        }
        for (bool onlyIfAbsent : {false, true}) {
            const Outcome a = textops::appendLine("f.txt", "zz", onlyIfAbsent, true, options(c.choice));
            EXPECT_EQ(a.failure, Failure::Utf16Malformed);
        }
        EXPECT_EQ(readBytes("f.txt"), c.bytes);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"f.txt"});
    }
    // Another encoding named for a UTF-16 file: refused as well.
    writeBytes("f.txt", u16("ab\n", Form::LeMark));
    EXPECT_EQ(textops::replaceInFile("f.txt", "a", "b", true, options(EncodingChoice::Gbk)).failure, Failure::Utf16File);
}

TEST(Utf16, FoundWithoutAMarkOnlyWhenUnmistakable)
{
    const struct {
        const char* name;
        std::string bytes;
        bool utf16;
        textops::Utf16Order order = textops::Utf16Order::Le;
    } cases[] = {
        {"LE text", u16("Hello 世界\r\n", Form::Le), true},
        {"BE text", u16("key=值\n", Form::Be), true, textops::Utf16Order::Be},
        {"a pair cut by the end of the look", u16(std::string(2047, 'a') + "𝄞", Form::Le), true},
        {"odd length", u16("Hello\r\n", Form::Le) + "x", false},
        {"a NUL unit", u16(std::string("ab\0cd", 5), Form::Le), false},
        {"too few ASCII units", u16("价格价格价格 a", Form::Le), false},
        {"an unpaired surrogate", u16("abcd", Form::Le) + std::string("\x00\xDC", 2) + u16("ab", Form::Le), false},
        {"two bytes only", u16("a", Form::Le), false},
        {"ASCII", "abcd\r\n", false},
        {"UTF-8", "中文 abc\n", false},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("f.txt", c.bytes);
        const int fd = ::open("f.txt", O_RDONLY);
        ASSERT_GE(fd, 0);
        const textops::DetectedEncoding d = textops::detectEncoding(fd);
        ::close(fd);
        EXPECT_EQ(d.utf16, c.utf16);
        if (c.utf16) {
            EXPECT_EQ(d.utf16Order, c.order);
            EXPECT_EQ(d.bomLength, 0u);
        }
    }
}

// Whatever is replaced in whichever UTF-16 file, it holds exactly what the
// plain loop gives on its text, in its own byte order and with its own mark;
// an append changes nothing before the file's end.
TEST(Utf16, NothingOutsideTheReplacedTextChangesInGeneratedFiles)
{
    const std::vector<std::string> pieces = {"abc", "ABC", "中", "𝄞", "ſtop", "STOP", "École", "σ", "Σ", "ａ", "Ａ",
                                             "0",   " ",   "\n", "\r\n", "\r", std::string("\0", 1)};
    const struct {
        std::string find, replace;
    } edits[] = {{"abc", "X"}, {"中", "华"}, {"𝄞", "y"}, {"stop", "𝄞"}, {"école", "É"}, {"σ", "ς"}, {"ａ", ""}, {"c", "abc"}};
    const Form forms[] = {Form::LeMark, Form::BeMark, Form::Le, Form::Be};
    std::mt19937 rng(20261214);
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    TempFolder folder;
    // The last rounds are files of a few MiB, read in several blocks.
    for (int round = 0; round < 126; ++round) {
        const Form form = forms[below(4)];
        std::string text;
        for (std::size_t n = round < 120 ? 1 + below(30) : 600000 + below(400000); n > 0; --n)
            text += pieces[below(pieces.size())];
        const auto& e = edits[below(std::size(edits))];
        const bool matchCase = below(2) == 0;
        const EncodingChoice choice = form == Form::Be || form == Form::BeMark ? EncodingChoice::Utf16Be
                                                                                 : EncodingChoice::Utf16Le;
        SCOPED_TRACE("round " + std::to_string(round) + ": " + e.find + " -> " + e.replace);
        const std::string bytes = u16(text, form);
        writeBytes("f.txt", bytes);
        const Outcome o = textops::replaceInFile("f.txt", e.find, e.replace, matchCase, options(choice));
        ASSERT_FALSE(o.failed()) << static_cast<int>(o.failure);
        std::int64_t count = 0;
        std::string expected;
        for (const std::string& line : rawLines(text)) {
            // A NUL unit is no part of a text: each side of it is replaced apart.
            std::size_t from = 0;
            for (;;) {
                const std::size_t nul = line.find('\0', from);
                const ReferenceOutcome r = referenceReplace(line.substr(from, nul - from), e.find, e.replace, matchCase,
                                                            textops::Utf8::encoding(), 1 << 20, 1 << 20);
                expected += r.line;
                count += r.count;
                if (nul == std::string::npos)
                    break;
                expected += '\0';
                from = nul + 1;
            }
        }
        EXPECT_EQ(o.count, count);
        EXPECT_EQ(readBytes("f.txt"), count == 0 ? bytes : u16(expected, form));

        writeBytes("f.txt", bytes);
        ASSERT_TRUE(textops::appendLine("f.txt", e.replace, false, true, options(choice)).done());
        const std::string appended = readBytes("f.txt");
        EXPECT_EQ(appended.substr(0, bytes.size()), bytes);
        EXPECT_EQ(appended.size() % 2, 0u);
    }
}

} // namespace

// Hears a pass: the lines it is told are kept as views until the end of
// their block, as long as a sink may keep them; a replaced line is copied at
// once, and its number noted.
class KeptLines : public textops::ReplaceSink {
public:
    bool wantsLineNumbers() const override { return true; }
    void unchanged(std::string_view lines, bool) override { held_.push_back(lines); }
    void changed(const textops::ChangedLine& line) override
    {
        copies_.push_back(std::string(line.replaced[0]) + std::string(line.replaced[1]));
        held_.push_back(copies_.back());
        numbers.push_back(line.number);
    }
    void endOfBlock() override
    {
        for (std::string_view piece : held_)
            out.append(piece);
        held_.clear();
        copies_.clear();
    }
    std::string out;
    std::vector<std::uint64_t> numbers;

private:
    std::vector<std::string_view> held_;
    std::deque<std::string> copies_;
};

// Reads never longer than `most` bytes, as a read may be.
class ShortReads : public textops::FileSystem {
public:
    explicit ShortReads(std::size_t most) : most_(most) {}
    ssize_t read(int fd, void* buf, size_t count) override
    {
        return textops::FileSystem::read(fd, buf, std::min(count, most_));
    }

private:
    std::size_t most_;
};

// What one pass made of a file: its new bytes, count and the numbers of the
// changed lines, or the failure it threw.
struct PassResult {
    std::string bytes;
    std::int64_t count = 0;
    std::vector<std::uint64_t> numbers;
    std::optional<Failure> failure;
};

// The UTF-16 file's text decoded, replaced as UTF-8 lines and encoded again
// (`inBytes` false), or searched in its own bytes (`inBytes` true).
PassResult runPass(const std::string& path, const std::string& find, const std::string& replace, bool matchCase,
                   EncodingChoice choice, bool inBytes)
{
    PassResult r;
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    try {
        const textops::FileEncoding encoding = textops::chooseEncoding(fd, options(choice).encodingSettings());
        EXPECT_TRUE(encoding.utf16);
        textops::LiteralMatcher matcher(find, replace, matchCase, *encoding.encoding);
        KeptLines sink;
        if (inBytes) {
            const textops::Utf16Candidates candidates(find, matchCase, encoding.utf16Order);
            EXPECT_TRUE(candidates.usable());
            r.count = textops::utf16LiteralPass(fd, encoding.utf16Order, encoding.bomBytesOnDisk(), candidates, matcher,
                                                sink, nullptr, 0);
            r.bytes = sink.out;
        } else {
            r.count = textops::replacePass(fd, matcher, encoding, sink, nullptr, 0);
            r.bytes = u16(sink.out, encoding.utf16Order == textops::Utf16Order::Be ? Form::Be : Form::Le);
        }
        r.numbers = sink.numbers;
    } catch (const textops::FileError& e) {
        r.failure = e.failure();
    }
    ::close(fd);
    return r;
}

// A UTF-16 file searched in its own bytes becomes exactly what its decoded
// text replaced and encoded again becomes, whatever its lines and wherever
// the reads of the file cut them; a malformed one is refused by both, and
// left as it was.
TEST(Utf16, ItsOwnBytesGiveWhatItsDecodedTextGives)
{
    const std::vector<std::string> pieces = {
        "abc", "ABC", "aB", "b", "c", "a", "x", "X", " ", "中", "𝄞", "ſ", "s", "S", "σ", "Σ", "ς", "ı", "i", "I", "İ",
        "ǅ", "Ǆ", "ǆ", "k", "K", "\u212A", "𐐀", "𐐨", "\n", "\r\n", "\r", std::string("\0", 1),
        // Units that hold the byte of a letter, a line end or a mark.
        "䄀", "愀", "\u0A00", "\u0D00", "\u0D0A", "\u0A0D", "\uFEFF", "\uFFFE"};
    const struct {
        std::string find, replace;
    } edits[] = {
        {"abc", "X"},    {"s", "$$"},      {"σ", "ς"},  {"𝄞", "y"},       {"i", "İ"},      {"ǅ", "x"},
        {"k", "𝄞"},      {"x\r\n", "y\r\n"}, {"\r", "\n"}, {"\n", ""},       {"b\r\nc", "Z"}, {"a", "aa"},
        {"ab", "b"},     {"中", "华"},       {"X\r", ""}, {"ſtop", "go"}, {"\r\n", "\n"},
        {"𐐨", "d"},     {"\u0D0A", "\r\n"}, {"abcabcabcabcabcabc", "-"}};
    const Form forms[] = {Form::LeMark, Form::BeMark, Form::Le, Form::Be};
    // Where reads of the file end: the pass in the file's bytes reads 1 MiB at a
    // time, the decoding one half of that.
    constexpr std::size_t kRead = std::size_t{1} << 19;
    std::mt19937 rng(20261215);
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    std::vector<std::size_t> lengths; // of each piece in UTF-16
    for (const std::string& piece : pieces)
        lengths.push_back(u16(piece, Form::Le).size());
    TempFolder folder;
    for (int round = 0; round < 412; ++round) {
        const Form form = forms[below(4)];
        const bool mark = form == Form::LeMark || form == Form::BeMark;
        const auto& e = edits[below(std::size(edits))];
        const bool matchCase = below(2) == 0;
        std::string text;
        std::size_t size = mark ? 2 : 0; // of the file so far
        auto add = [&](std::size_t k) {
            text += pieces[k];
            size += lengths[k];
        };
        auto padTo = [&](std::size_t at, char c) {
            if (size < at) {
                text += std::string((at - size) / 2, c);
                size = at;
            }
        };
        if (round < 400) {
            for (std::size_t n = below(24); n > 0; --n)
                add(below(pieces.size()));
        } else {
            // A few MiB: short lines or lines longer than a read between the
            // edges of reads, and at each edge a line end, a pair of
            // surrogates, a NUL or the search text cut by it.
            for (std::size_t edge = kRead; edge <= 6 * kRead; edge += kRead) {
                if (below(2) == 0)
                    while (size + 64 < edge)
                        add(below(pieces.size()));
                // What stands last before the edge, or across it.
                const std::string last[] = {"\r\n", "\r", "\n", "𝄞", std::string("\0", 1), e.find, e.find + "\r\n"};
                const std::string& piece = last[below(std::size(last))];
                const std::size_t length = u16(piece, Form::Le).size();
                padTo(edge - std::min<std::size_t>(length, 2 + 2 * below(3)), "xab"[below(3)]);
                text += piece;
                size += length;
            }
            for (std::size_t n = below(6); n > 0; --n)
                add(below(pieces.size()));
        }
        std::string bytes = u16(text, form);
        // One file in six is malformed: half a unit at the end, or a
        // surrogate out of its pair anywhere, at the edge of a read or last.
        const bool malformed = below(6) == 0;
        if (malformed) {
            const std::size_t units = bytes.size() / 2;
            const std::size_t choices[] = {units, below(units + 1), kRead / 2, kRead / 2 - 1, kRead, kRead - 1};
            const std::size_t at = 2 * std::min(units, choices[below(std::size(choices))]);
            const char lone = static_cast<char>(below(2) == 0 ? 0xD8 : 0xDC);
            const bool be = form == Form::Be || form == Form::BeMark;
            if (below(5) == 0)
                bytes += 'x';
            else
                bytes.insert(at, be ? std::string{lone, '\0'} : std::string{'\0', lone});
        }
        const EncodingChoice choice = form == Form::Be || form == Form::BeMark ? EncodingChoice::Utf16Be
                                                                                 : EncodingChoice::Utf16Le;
        // Some files are read in short pieces, of any length.
        const std::size_t most = below(3) > 0 ? kRead * 4 : round < 400 ? 1 + below(9) : 1 + below(100000);
        SCOPED_TRACE("round " + std::to_string(round) + ", reads of " + std::to_string(most) + ": " + e.find + " -> " +
                     e.replace + (matchCase ? ", case matters" : ", case ignored"));
        writeBytes("f.txt", bytes);
        ShortReads shortReads(most);
        textops::ScopedFileSystem scoped(shortReads);
        const PassResult decoded = runPass("f.txt", e.find, e.replace, matchCase, choice, false);
        const PassResult inBytes = runPass("f.txt", e.find, e.replace, matchCase, choice, true);
        ASSERT_EQ(decoded.failure.has_value(), malformed);
        EXPECT_EQ(inBytes.failure, decoded.failure);
        EXPECT_EQ(inBytes.count, decoded.count);
        EXPECT_TRUE(inBytes.bytes == decoded.bytes);
        EXPECT_EQ(inBytes.numbers, decoded.numbers);

        const Outcome o = textops::replaceInFile("f.txt", e.find, e.replace, matchCase, options(choice));
        if (malformed) {
            EXPECT_EQ(o.failure, Failure::Utf16Malformed);
        } else {
            ASSERT_FALSE(o.failed()) << static_cast<int>(o.failure);
            EXPECT_EQ(o.count, decoded.count);
        }
        EXPECT_TRUE(readBytes("f.txt") == (o.count > 0 ? decoded.bytes : bytes));
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"f.txt"});
    }
}
