/*
 * Runs the dry run of a plain replace over the open file, block by block from LineScanner, without
 * writing anything. The scanner hands back two kinds of text: runs of lines with no candidate,
 * which are only counted so that line numbers stay right, and single candidate lines. Each
 * candidate line is replaced piece by piece between its NUL bytes. The observer hears each line
 * where at least one replacement happened. Progress is reported after every block.
 */
#include "textops/ReplacePreview.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "textops/search/CandidateFinder.h"
#include "textops/Failure.h"
#include "textops/search/LineReplacer.h"
#include "textops/search/LineScanner.h"
#include "textops/MbText.h"

namespace textops {

std::int64_t previewReplace(int fd, std::string_view find, std::string_view replace, bool matchCase,
                            const FileEncoding& fileEncoding, const FileOptions& options, std::uint64_t total)
{
    const Encoding& enc = *fileEncoding.encoding;
    ChangeObserver& observer = *options.preview;
    LineReplacer replacer(find, replace, matchCase, enc);
    CandidateFinder candidates(replacer.foldedFind(), matchCase, enc);
    LineScanner scanner(fd, candidates, LineScanner::Where::Anywhere);
    // As in the writing pass: code-page-936 files are read in text mode.
    const bool textMode = enc.fastPath() != Encoding::FastPath::Utf8;

    std::int64_t count = 0;
    std::uint64_t lineNumber = 0;
    std::uint64_t done = 0;
    std::string lineBuffer;
    std::string before;
    std::string after;
    std::string piece;

    // A NUL byte splits a line into texts of their own, as in the writing
    // pass; the line as it would be written keeps it between them.
    auto candidateLine = [&](std::string_view line) {
        // Raised for every candidate line, changed or not, so numbering stays in step with the
        // lines counted in the first callback.
        ++lineNumber;
        before.assign(line);
        after.clear();
        std::int64_t inLine = 0;
        for (;;) {
            const void* nul = std::memchr(line.data(), '\0', line.size());
            // For "ab\0cd": len is 2, "ab" is replaced, a NUL is appended to after, and the next
            // round takes "cd", where no NUL ends the loop.
            const std::size_t len = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()) : line.size();
            piece.assign(line.data(), len);
            inLine += replacer.apply(piece);
            after += piece;
            if (!nul)
                break;
            after.push_back('\0');
            line.remove_prefix(len + 1);
        }
        if (inLine > 0) {
            count += inLine;
            observer.lineChanged(enc, lineNumber, before, after);
        }
    };

    bool first = true;
    for (;;) {
        std::string_view block = scanner.nextBlock();
        if (block.empty())
            break;
        // Taken before the mark is removed, so progress counts every byte read, mark included.
        const std::size_t blockSize = block.size();
        if (first)
            block.remove_prefix(std::min(fileEncoding.bomLength, block.size())); // no part of the first line
        first = false;
        checkBlock(block, fileEncoding);
        scanner.scan(
            block,
            [&](std::string_view lines) {
                if (!matchCase && hasInvalidCharacter(lines, enc))
                    throw std::invalid_argument("no character of the encoding");
                LineScanner::eachLine(lines, [&](const char*, const char*) { ++lineNumber; });
            },
            [&](const char* p, const char* e, const char*) {
                candidateLine(textMode ? textModeLine(p, e, lineBuffer) : std::string_view(p, static_cast<std::size_t>(e - p)));
            });
        // May throw FileError(Failure::Cancelled), ending the pass between blocks.
        reportRead(options.progress, done, blockSize, total);
    }
    return count;
}

} // namespace textops
