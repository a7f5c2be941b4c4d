// CorpusWriter: a large generated GBK text of the kind the tool edits, for the benchmarks.
#pragma once

#include <cstdint>
#include <string>

// Makes a large code-page 936 (GBK) text of the kind the tool edits: lines of
// Chinese words, ASCII words, numbers and punctuation with CR LF line ends.
// The same seed always gives the same text. Chinese characters are taken from
// the GB2312 part of the code page, whose trail bytes are all above 0xA0, so
// that an ASCII search finds the same places in it as a plain byte search
// (sed, grep) does.
class CorpusWriter {
public:
    // The word replaced by the benchmarks. About one line in `needleEvery`
    // holds it; now and then it is written "Needle" or "NEEDLE" instead, for
    // the case-ignoring runs.
    static constexpr const char* kNeedle = "needle";

    explicit CorpusWriter(std::uint64_t seed = 1, unsigned needleEvery = 16);

    // Now and then two ASCII words joined by '@' instead of a space (about one
    // join in `every`), for the regular-expression benchmarks' capture swap
    // "(\w+)@(\w+)". Off by default, and then the text is exactly what it was.
    void joinWithAt(unsigned every) { atEvery_ = every; }

    // Appends one line, its CR LF included.
    void appendLine(std::string& out);
    // Appends whole lines until `out` holds at least `size` bytes.
    void appendText(std::string& out, std::size_t size);

private:
    std::uint64_t next();
    unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
    void appendChinese(std::string& out, unsigned chars);
    void appendAsciiWord(std::string& out);

    std::uint64_t state_;
    unsigned needleEvery_;
    unsigned atEvery_ = 0;
};
