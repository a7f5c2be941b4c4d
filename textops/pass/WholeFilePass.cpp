// wholeFilePass(): the replace pass of a multi-line regular expression: the whole file one subject, told to the same sinks as the line pass.
#include "textops/pass/WholeFilePass.h"

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>

#include "textops/base/FileError.h"
#include "textops/encoding/TextSource.h"
#include "textops/pass/PassCore.h"
#include "textops/search/LineScanner.h"

namespace textops {

namespace {

// Where the new text of changed lines is kept until the sink is done with it.
constexpr std::size_t kHeldBytes = 1 << 20;

std::string readWhole(int fd, const FileEncoding& fileEncoding, PassCore& core, std::uint64_t total)
{
    std::string content;
    content.reserve(static_cast<std::size_t>(std::min(total, kWholeFileLimit)) + 1);
    // A UTF-16 file is matched as its text in UTF-8, as in the line pass.
    TextSource text(fd, fileEncoding);
    RawLineReader reader(fd, RawLineReader::kDefaultBlockSize, text.decoder());
    for (;;) {
        const std::string_view block = reader.next();
        if (block.empty())
            return content;
        if (content.size() + block.size() > kWholeFileLimit)
            throw FileError(Failure::WholeFileTooLarge, "", 0);
        content.append(block);
        // Progress counts the file's own bytes.
        core.read(text.fileBytes(content.size()) - core.bytesRead());
    }
}

// The text of `raw` as the policy reads lines: under StoreLfAsCrLf every
// CR LF is one LF.
void appendReadForm(std::string& out, std::string_view raw, bool crLfIsLf)
{
    if (!crLfIsLf) {
        out.append(raw);
        return;
    }
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        out.push_back(raw[i]);
    }
}

} // namespace

std::int64_t wholeFilePass(int fd, RegexReplacer& replacer, const FileEncoding& fileEncoding, ReplaceSink& sink,
                           Progress* progress, std::uint64_t total)
{
    // The bound is on the text matched: a UTF-16 file's, in UTF-8, is
    // counted as it is read.
    if (total > kWholeFileLimit && !fileEncoding.utf16)
        throw FileError(Failure::WholeFileTooLarge, "", 0);
    PassCore core(sink, progress, total, [](std::string_view lines) {
        std::uint64_t n = 0;
        LineScanner::eachLine(lines, [&](const char*, const char*) { ++n; });
        return n;
    });
    const std::string content = readWhole(fd, fileEncoding, core, total);
    const std::size_t bom = std::min(fileEncoding.bomLength, content.size());
    const std::string_view body = std::string_view(content).substr(bom);
    checkBlock(body, fileEncoding);

    const auto& matches = replacer.run(body, true);
    // The user may have asked to stop while the file was matched.
    core.read(0);
    if (matches.empty())
        return 0;

    const bool crLfIsLf = fileEncoding.lineEnds() == LineEnds::StoreLfAsCrLf;
    const char* const base = body.data();
    const char* const end = base + body.size();
    std::deque<std::string> held;
    std::size_t heldBytes = 0;

    // The raw line that holds `pos`; the end of the text belongs to the last line.
    // The LF of a CR LF belongs to the CR's line.
    auto lineStartOf = [&](std::size_t pos) {
        if (pos >= body.size() && !body.empty())
            pos = body.size() - 1;
        if (pos > 0 && body[pos] == '\n' && body[pos - 1] == '\r')
            --pos;
        return static_cast<std::size_t>(lineStartBefore(base, base + pos) - base);
    };
    auto lineEndOf = [&](std::size_t pos) {
        if (pos >= body.size())
            return body.size();
        return static_cast<std::size_t>(rawLineEnd(base + lineStartOf(pos), end) - base);
    };
    auto unchanged = [&](std::size_t from, std::size_t to) {
        if (from >= to)
            return;
        const std::string_view lines = body.substr(from, to - from);
        core.unchangedLines(lines, asOnDisk(lines, crLfIsLf));
    };

    core.handOffMark(content, bom);
    std::size_t pos = 0;
    for (std::size_t k = 0; k < matches.size();) {
        // A group of lines that matches touch, and every match in it.
        const std::size_t first = k;
        const std::size_t from = lineStartOf(matches[k].start);
        auto lastTouched = [&](const RegexReplacer::Match& m) { return m.end > m.start ? m.end - 1 : m.start; };
        std::size_t to = std::max(lineEndOf(lastTouched(matches[k])), from);
        // A match that starts or ends before `to` is inside the group's lines:
        // its line is looked for only past them, so that many matches on one
        // long line do not walk that line each.
        for (++k; k < matches.size() && (matches[k].start < to || lineStartOf(matches[k].start) < to); ++k) {
            const std::size_t touched = lastTouched(matches[k]);
            if (touched >= to)
                to = std::max(to, lineEndOf(touched));
        }

        unchanged(pos, from);
        std::string& text = held.emplace_back();
        std::size_t last = from;
        for (std::size_t m = first; m < k; ++m) {
            appendReadForm(text, body.substr(last, matches[m].start - last), crLfIsLf);
            text.append(replacer.replacementOf(matches[m]));
            last = matches[m].end;
        }
        appendReadForm(text, body.substr(last, to - last), crLfIsLf);
        heldBytes += text.size();

        // The first line takes the group's new text; the others give theirs up.
        bool firstLine = true;
        auto tell = [&](const char* p, const char* e) {
            core.nextLine();
            core.changedLine(std::string_view(p, static_cast<std::size_t>(e - p)),
                             firstLine ? static_cast<std::int64_t>(k - first) : 0, firstLine ? text : std::string_view());
            firstLine = false;
        };
        if (to > from)
            LineScanner::eachLine(body.substr(from, to - from), tell);
        else
            tell(base + from, base + from); // the empty text's one (empty) line
        pos = to;

        if (heldBytes >= kHeldBytes) {
            core.endOfBlock();
            held.clear();
            heldBytes = 0;
        }
    }
    unchanged(pos, body.size());
    core.endOfBlock();
    return core.count();
}

} // namespace textops
