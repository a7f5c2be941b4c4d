// replacePass(): the one pass of a replace over a file, which a writing sink or a describing sink hears.
#include "textops/pass/LinePass.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "textops/MbText.h"
#include "textops/encoding/Utf16.h"
#include "textops/search/LineScanner.h"

namespace textops {

namespace {

// Under the policy that stores LF as CR LF, a CR LF is read as one LF: the
// matcher gets the line without it and an LF apart.
std::int64_t replaceInLine(Matcher& matcher, std::string_view text, bool atLineEnd, bool crLfIsLf, bool accepted,
                           std::size_t noMatchBefore)
{
    const std::size_t n = text.size();
    if (crLfIsLf && atLineEnd && n >= 2 && text[n - 2] == '\r' && text[n - 1] == '\n')
        return matcher.replace(text.substr(0, n - 2), "\n", accepted, noMatchBefore);
    return matcher.replace(text, {}, accepted, noMatchBefore);
}

} // namespace

std::int64_t replaceAroundNuls(Matcher& matcher, std::string_view line, bool crLfIsLf, std::string& out)
{
    std::int64_t n = 0;
    for (;;) {
        const void* nul = std::memchr(line.data(), '\0', line.size());
        const std::size_t len = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()) : line.size();
        n += replaceInLine(matcher, line.substr(0, len), !nul, crLfIsLf, false, 0);
        const auto [walked, rest] = matcher.result();
        out.append(walked);
        out.append(rest);
        if (!nul)
            return n;
        out.push_back('\0');
        line.remove_prefix(len + 1);
    }
}

std::int64_t replacePass(int fd, Matcher& matcher, const FileEncoding& fileEncoding, ReplaceSink& sink,
                         Progress* progress, std::uint64_t total)
{
    const bool crLfIsLf = fileEncoding.lineEnds() == LineEnds::StoreLfAsCrLf;
    const bool numbered = sink.wantsLineNumbers();
    // A UTF-16 file is read as UTF-8: its lines and the matcher meet in UTF-8.
    Utf16Reader decoded(fd, fileEncoding.utf16Order);
    LineScanner scanner(fd, LineScanner::Where::Anywhere, RawLineReader::kDefaultBlockSize,
                        fileEncoding.utf16 ? &decoded : nullptr);
    std::int64_t count = 0;
    std::uint64_t lineNumber = 0;
    std::uint64_t done = 0;
    std::string replaced; // a line cut by NUL bytes, as replaced

    auto nextCandidate = [&](const char* p, const char* end) { return matcher.nextCandidate(p, end); };
    // Lines are numbered only for a sink that asks: counting looks at every line.
    auto countLines = [&](std::string_view lines) {
        if (numbered)
            LineScanner::eachLine(lines, [&](const char*, const char*) { ++lineNumber; });
    };
    auto replaceIn = [&](std::string_view text, bool atLineEnd, bool accepted, std::size_t noMatchBefore) {
        return replaceInLine(matcher, text, atLineEnd, crLfIsLf, accepted, noMatchBefore);
    };
    auto tellChanged = [&](const char* p, const char* e, std::int64_t n, std::string_view first,
                           std::string_view second) {
        count += n;
        ChangedLine line;
        line.number = numbered ? lineNumber : 0;
        line.raw = std::string_view(p, static_cast<std::size_t>(e - p));
        line.replaced[0] = first;
        line.replaced[1] = second;
        line.count = n;
        sink.changed(line);
    };

    bool first = true;
    for (;;) {
        std::string_view block = scanner.nextBlock();
        if (block.empty())
            break;
        const std::size_t blockSize = block.size();
        if (first && fileEncoding.bomLength > 0) {
            // The byte-order mark stays, and is no part of the first line.
            const std::size_t bom = std::min(fileEncoding.bomLength, block.size());
            sink.unchanged(block.substr(0, bom), true);
            block.remove_prefix(bom);
        }
        first = false;
        checkBlock(block, fileEncoding);
        // A block that was checked against its encoding holds no byte that is
        // no character; otherwise the matcher looks at the whole block once,
        // not at each line.
        const bool accepted = fileEncoding.check != FileEncoding::Check::None || matcher.accepts(block);
        if (accepted && asOnDisk(block, crLfIsLf)) {
            // The usual block: no NUL byte, and no line end that the policy
            // changes; a line without a replacement goes on as it was read.
            scanner.scan(
                block, nextCandidate,
                [&](std::string_view lines) {
                    countLines(lines);
                    sink.unchanged(lines, true);
                },
                [&](const char* p, const char* e, const char* candidate) {
                    ++lineNumber;
                    const std::string_view line(p, static_cast<std::size_t>(e - p));
                    // No match starts before the candidate.
                    const std::int64_t n = replaceIn(line, true, true, static_cast<std::size_t>(candidate - p));
                    if (n == 0) {
                        sink.unchanged(line, true);
                        return;
                    }
                    const auto [walked, rest] = matcher.result();
                    tellChanged(p, e, n, walked, rest);
                });
        } else {
            scanner.scan(
                block, nextCandidate,
                [&](std::string_view lines) {
                    // Lines without a possible match must still be lines the matcher takes.
                    if (!matcher.accepts(lines))
                        rejectCharacter();
                    countLines(lines);
                    sink.unchanged(lines, false);
                },
                [&](const char* p, const char* e, const char*) {
                    ++lineNumber;
                    replaced.clear();
                    const std::int64_t n =
                        replaceAroundNuls(matcher, std::string_view(p, static_cast<std::size_t>(e - p)), crLfIsLf, replaced);
                    if (n == 0)
                        sink.unchanged(std::string_view(p, static_cast<std::size_t>(e - p)), false);
                    else
                        tellChanged(p, e, n, replaced, {});
                });
        }
        sink.endOfBlock();
        // Progress counts the file's own bytes.
        reportRead(progress, done, fileEncoding.utf16 ? decoded.bytesRead() - done : blockSize, total);
    }
    return count;
}

} // namespace textops
