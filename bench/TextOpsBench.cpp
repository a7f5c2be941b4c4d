// Micro-benchmarks of the text rules and the line replacer on GBK text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/CorpusWriter.h"
#include "textops/encoding/CodePage.h"
#include "textops/search/LineReplacer.h"
#include "textops/MbText.h"
#include "ui/MessageSink.h"
#include "ui/TextFileEditor.h"

namespace {

constexpr std::size_t kTextSize = 4u << 20;

// The corpus as one text, with LF line ends as the text-mode reader delivers them.
const std::string& corpusText()
{
    static const std::string text = [] {
        std::string raw;
        CorpusWriter(7).appendText(raw, kTextSize);
        std::string lf;
        lf.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i)
            if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
                lf += raw[i];
        return lf;
    }();
    return text;
}

// The same corpus cut into lines, each with its LF.
const std::vector<std::string>& corpusLines()
{
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        const std::string& text = corpusText();
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end + 1;
            out.emplace_back(text, start, end - start);
            start = end;
        }
        return out;
    }();
    return lines;
}

const textops::CodePage& codePage(int which)
{
    return which == 0 ? textops::CodePage::gbk() : textops::CodePage::singleByte();
}

// A 10 MB line with a match every 10 bytes (a million matches): two Chinese
// characters, then "ab", then "cdef".
std::string denseLine()
{
    const std::string unit = "\xD6\xD0\xCE\xC4" "ab" "cdef";
    std::string line;
    line.reserve(10'000'000 + 1);
    for (int i = 0; i < 1'000'000; ++i)
        line += unit;
    line += '\n';
    return line;
}

class NullSink : public MessageSink {
public:
    void message(std::string_view) override {}
    void error(std::string_view) override {}
};

// find over the whole corpus for a pattern that is not in it: every character
// boundary is visited. Argument: 0 code page 936, 1 a single-byte code page.
void BM_Find(benchmark::State& state)
{
    const std::string& text = corpusText();
    const textops::CodePage& cp = codePage(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(textops::find(text, "zzqq", cp));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Find)->ArgName("singleByte")->Arg(0)->Arg(1);

// find of a pattern whose first byte is frequent ("e" in the ASCII words) and
// that is found only at the end.
void BM_FindFrequentFirstByte(benchmark::State& state)
{
    std::string text = corpusText();
    text += "eeeeeeeezzqq";
    const textops::CodePage& cp = textops::CodePage::gbk();
    for (auto _ : state)
        benchmark::DoNotOptimize(textops::find(text, "ezzqq", cp));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindFrequentFirstByte);

// upper over the whole corpus (upper-casing is idempotent, so every pass does
// the same work).
void BM_Upper(benchmark::State& state)
{
    std::string text = corpusText();
    const textops::CodePage& cp = codePage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        textops::upper(text, cp);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Upper)->ArgName("singleByte")->Arg(0)->Arg(1);

// The dense 10 MB line: a million replacements in one line.
// Argument: match case (1) or ignore it (0).
void BM_LineReplacerDense(benchmark::State& state)
{
    const std::string source = denseLine();
    textops::LineReplacer replacer("ab", "XYZ", state.range(0) != 0, textops::CodePage::gbk());
    std::int64_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string line = source;
        state.ResumeTiming();
        count = replacer.apply(line);
        benchmark::DoNotOptimize(line.data());
    }
    if (count != 1'000'000)
        state.SkipWithError("wrong count");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
    state.counters["matches"] = static_cast<double>(count);
}
BENCHMARK(BM_LineReplacerDense)->ArgName("matchCase")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same line with a replacement that makes new matches across each splice:
// "ab" -> "a", so "aab" gives "ab" again, on a line of "aab" repeated.
void BM_LineReplacerDenseRematch(benchmark::State& state)
{
    std::string source;
    for (int i = 0; i < 1'000'000; ++i)
        source += "aabxxxxxxx";
    source += '\n';
    textops::LineReplacer replacer("ab", "a", true, textops::CodePage::gbk());
    std::int64_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string line = source;
        state.ResumeTiming();
        count = replacer.apply(line);
        benchmark::DoNotOptimize(line.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
    state.counters["matches"] = static_cast<double>(count);
}
BENCHMARK(BM_LineReplacerDenseRematch)->Unit(benchmark::kMillisecond);

// The dense line through the editor's own ReplaceInLine (which builds a
// replacer for every call).
void BM_ReplaceInLineDense(benchmark::State& state)
{
    const std::string source = denseLine();
    NullSink sink;
    CTextFileEditor editor(sink);
    const int matchCase = static_cast<int>(state.range(0));
    std::int64_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string line = source;
        state.ResumeTiming();
        count = editor.ReplaceInLine(line, "ab", "XYZ", matchCase);
        benchmark::DoNotOptimize(line.data());
    }
    if (count != 1'000'000)
        state.SkipWithError("wrong count");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_ReplaceInLineDense)->ArgName("matchCase")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Line after line of ordinary text, about one in sixteen with a match: the
// cost of a line for the replacer itself, without the file.
void BM_LineReplacerCorpusLines(benchmark::State& state)
{
    const std::vector<std::string>& lines = corpusLines();
    textops::LineReplacer replacer(CorpusWriter::kNeedle, "pin", state.range(0) != 0, textops::CodePage::gbk());
    std::string line;
    std::int64_t count = 0;
    for (auto _ : state) {
        count = 0;
        for (const std::string& source : lines) {
            line.assign(source);
            count += replacer.apply(line);
        }
        benchmark::DoNotOptimize(line.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpusText().size()));
    state.counters["matches"] = static_cast<double>(count);
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_LineReplacerCorpusLines)->ArgName("matchCase")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
