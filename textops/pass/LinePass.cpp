// replacePass(): the one pass of a replace over a file, which a writing sink or a describing sink hears.
#include "textops/pass/LinePass.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "textops/MbText.h"
#include "textops/encoding/TextSource.h"
#include "textops/pass/PassCore.h"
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
    // A UTF-16 file is read as UTF-8: its lines and the matcher meet in UTF-8.
    TextSource text(fd, fileEncoding);
    LineScanner scanner(fd, LineScanner::Where::Anywhere, RawLineReader::kDefaultBlockSize, text.decoder());
    std::uint64_t textRead = 0;
    PassCore core(sink, progress, total, [](std::string_view lines) {
        std::uint64_t n = 0;
        LineScanner::eachLine(lines, [&](const char*, const char*) { ++n; });
        return n;
    });
    std::string replaced; // a line cut by NUL bytes, as replaced

    auto nextCandidate = [&](const char* p, const char* end) { return matcher.nextCandidate(p, end); };
    for (;;) {
        std::string_view block = scanner.nextBlock();
        if (block.empty())
            break;
        const std::size_t blockSize = block.size();
        block = core.handOffMark(block, fileEncoding.bomLength);
        checkBlock(block, fileEncoding);
        // A block that was checked against its encoding holds no byte that is
        // no character; otherwise the matcher looks at the whole block once,
        // not at each line.
        const bool accepted = fileEncoding.check != FileEncoding::Check::None || matcher.accepts(block);
        if (accepted && asOnDisk(block, crLfIsLf)) {
            // The usual block: no NUL byte, and no line end that the policy
            // changes; a line without a replacement goes on as it was read.
            scanner.scan(
                block, nextCandidate, [&](std::string_view lines) { core.unchangedLines(lines, true); },
                [&](const char* p, const char* e, const char* candidate) {
                    core.nextLine();
                    const std::string_view line(p, static_cast<std::size_t>(e - p));
                    // No match starts before the candidate.
                    const std::int64_t n =
                        replaceInLine(matcher, line, true, crLfIsLf, true, static_cast<std::size_t>(candidate - p));
                    if (n == 0) {
                        core.unchangedLine(line, true);
                        return;
                    }
                    const auto [walked, rest] = matcher.result();
                    core.changedLine(line, n, walked, rest);
                });
        } else {
            scanner.scan(
                block, nextCandidate,
                [&](std::string_view lines) {
                    // Lines without a possible match must still be lines the matcher takes.
                    if (!matcher.accepts(lines))
                        rejectCharacter();
                    core.unchangedLines(lines, false);
                },
                [&](const char* p, const char* e, const char*) {
                    core.nextLine();
                    const std::string_view line(p, static_cast<std::size_t>(e - p));
                    replaced.clear();
                    const std::int64_t n = replaceAroundNuls(matcher, line, crLfIsLf, replaced);
                    if (n == 0)
                        core.unchangedLine(line, false);
                    else
                        core.changedLine(line, n, replaced);
                });
        }
        core.endOfBlock();
        // Progress counts the file's own bytes.
        textRead += blockSize;
        core.read(text.fileBytes(textRead) - core.bytesRead());
    }
    return core.count();
}

} // namespace textops
