/*
 * Generates the benchmark text from a splitmix64 stream. Every choice (line length, token kind,
 * word, digits, where the needle goes) is drawn from next() in a fixed order, so the seed and the
 * calls made fix the bytes exactly. appendText() repeats appendLine() until the size is reached,
 * so it may pass the size by up to one line. Adding, dropping or reordering a draw changes all
 * text after it.
 */
#include "bench/CorpusWriter.h"

#include <cstdio>

namespace {

const char* const kAsciiWords[] = {
    "the", "data", "Server", "config", "ERROR", "value", "id", "Name", "http", "www",
    "user", "OK", "file", "path", "Tarn", "line", "count", "Beijing", "2.0", "log",
};

} // namespace

CorpusWriter::CorpusWriter(std::uint64_t seed, unsigned needleEvery)
    : state_(seed * 0x9E3779B97F4A7C15ull + 1), needleEvery_(needleEvery == 0 ? 1 : needleEvery)
{
}

// splitmix64: fast, and the same sequence on every machine.
std::uint64_t CorpusWriter::next()
{
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void CorpusWriter::appendChinese(std::string& out, unsigned chars)
{
    for (unsigned i = 0; i < chars; ++i) {
        // GB2312 level-1 hanzi: lead 0xB0..0xD6, trail 0xA1..0xFE.
        out += static_cast<char>(0xB0 + below(0xD7 - 0xB0));
        out += static_cast<char>(0xA1 + below(0xFF - 0xA1));
    }
}

void CorpusWriter::appendAsciiWord(std::string& out)
{
    out += kAsciiWords[below(sizeof kAsciiWords / sizeof kAsciiWords[0])];
}

void CorpusWriter::appendLine(std::string& out)
{
    // About one line in 50 is empty.
    if (below(50) == 0) {
        out += "\r\n"; // now and then an empty line
        return;
    }
    // Each non-empty line has 2 to 19 tokens.
    const unsigned tokens = 2 + below(18);
    // Setting needleAt to `tokens` puts no needle in the line. Otherwise a line gets one at a
    // random token with chance 1/needleEvery, e.g. 1/16 by default.
    const unsigned needleAt = below(needleEvery_) == 0 ? below(tokens) : tokens;
    bool ascii = false; // the last token was ASCII: separate the next one by a space
    for (unsigned t = 0; t < tokens; ++t) {
        if (t == needleAt) {
            if (ascii)
                out += ' ';
            // Of the needles, 1/8 are "Needle", 1/8 are "NEEDLE" and 6/8 are lowercase.
            const unsigned form = below(8);
            out += form == 0 ? "Needle" : form == 1 ? "NEEDLE" : kNeedle;
            ascii = true;
            continue;
        }
        // Out of 20: 10 Chinese runs, 6 ASCII words, 2 numbers, 1 full-width mark, 1 ASCII mark.
        const unsigned kind = below(20);
        if (kind < 10) {
            appendChinese(out, 1 + below(4));
            ascii = false;
        } else if (kind < 16) {
            if (ascii)
                out += atEvery_ != 0 && below(atEvery_) == 0 ? '@' : ' ';
            appendAsciiWord(out);
            ascii = true;
        } else if (kind < 18) {
            if (ascii)
                out += ' ';
            out += std::to_string(below(100000));
            ascii = true;
        } else if (kind == 18) {
            out += below(2) ? "\xA3\xAC" : "\xA1\xA3"; // full-width comma, ideographic full stop
            // Both punctuation kinds end in a space or are full-width, so the next token needs no
            // separator.
            ascii = false;
        } else {
            out += below(2) ? ", " : ". ";
            ascii = false;
        }
    }
    out += "\r\n";
}

void CorpusWriter::appendText(std::string& out, std::size_t size)
{
    // The size test counts what `out` already held before the call, not just the bytes added.
    while (out.size() < size)
        appendLine(out);
}
