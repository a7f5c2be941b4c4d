// libFuzzer target: the fast replacer against the plain loop on the fuzzer's
// bytes. Input: a byte of settings, a byte that picks the encoding, then line,
// search text and replacement separated by NUL bytes (a text holds no NUL, so
// the separator is free).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/textops/ReferenceReplace.h"
#include "textops/encoding/CodePage.h"
#include "textops/search/LineReplacer.h"
#include "textops/encoding/Utf8.h"

namespace {

using Outcome = ReferenceOutcome;

std::string_view nextText(std::string_view& rest)
{
    const auto nul = rest.find('\0');
    const std::string_view text = rest.substr(0, nul);
    rest = nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint8_t settings = data[0];
    const textops::Encoding* const encodings[] = {&textops::CodePage::gbk(), &textops::CodePage::singleByte(),
                                                  &textops::CodePage::gb18030(), &textops::Utf8::encoding()};
    const textops::Encoding& cp = *encodings[data[1] & 3];
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string line(nextText(rest));
    const std::string find(nextText(rest));
    const std::string replace(nextText(rest));
    // The plain loop is quadratic: keep the inputs small enough for it.
    if (find.empty() || line.size() > 2048 || replace.size() > 64)
        return 0;

    const bool matchCase = (settings & 2) != 0;
    static const std::int64_t passLimits[] = {0, 1, 2, 5, 20, 100, 1000, 4000};
    const std::int64_t maxPasses = passLimits[(settings >> 2) & 7];
    const std::int64_t maxLength = static_cast<std::int64_t>(line.size()) + 4 * ((settings >> 5) & 7) * 16;

    std::unique_ptr<textops::LineReplacer> replacer;
    try {
        replacer = std::make_unique<textops::LineReplacer>(find, replace, matchCase, cp);
    } catch (const std::invalid_argument&) {
        return 0; // a search text that is no text of the encoding
    }
    replacer->setLimits({maxPasses, maxLength});
    // Two lines through the same replacer, as a file's lines go through one.
    const std::string lines[] = {line, line.substr(line.size() / 2) + line.substr(0, line.size() / 2)};
    for (const std::string& line : lines) {
        const ReferenceOutcome want = referenceReplace(line, find, replace, matchCase, cp, maxPasses, maxLength);
        const Outcome got = fastOutcome(*replacer, line);
        if (got.kind != want.kind || got.line != want.line || got.count != want.count) {
            std::fprintf(stderr, "mismatch: kind %d/%d count %lld/%lld\n", static_cast<int>(got.kind),
                         static_cast<int>(want.kind), static_cast<long long>(got.count),
                         static_cast<long long>(want.count));
            std::abort();
        }
    }
    return 0;
}
