#include "textops/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "textops/search/CandidateFinder.h"
#include "textops/encoding/FileEncoding.h"
#include "textops/durable/IoError.h"
#include "textops/search/LineReplacer.h"
#include "textops/search/LineScanner.h"
#include "textops/MbText.h"
#include "textops/ReplacePreview.h"
#include "textops/durable/SafeRewrite.h"
#include "textops/durable/TargetFile.h"
#include "textops/durable/TextWriter.h"

namespace textops {

namespace {

// The pass over the file: every line goes to the work file, replaced where
// it holds a match. Returns the number of replacements.
std::int64_t rewriteLines(LineScanner& scanner, LineReplacer& replacer, TextWriter& writer, bool matchCase,
                          const FileEncoding& fileEncoding, Progress* progress, std::uint64_t total)
{
    const Encoding& enc = *fileEncoding.encoding;
    // Code-page-936 files are text files of the tool's own kind: read in text
    // mode (CR LF is one LF) and written back with CR LF line ends. Other
    // files keep every byte that is not replaced.
    const bool textMode = enc.fastPath() != Encoding::FastPath::Utf8;
    std::uint64_t done = 0;
    std::int64_t count = 0;

    // Writes what the replacer made of a line, in the file's form.
    auto writeResult = [&]() {
        const auto [walked, rest] = replacer.result();
        if (textMode) {
            writer.write(walked);
            writer.write(rest);
        } else {
            writer.writeAsIs(walked);
            writer.writeAsIs(rest);
        }
    };

    // One line (its line end included), in the general case: its text-mode
    // form goes through the replacer and out in text mode. A NUL byte is data
    // that no text holds: it splits the line into texts of their own and is
    // written back between them.
    auto finishLine = [&](const char* p, const char* e, const char*) {
        std::string_view line(p, static_cast<std::size_t>(e - p));
        for (;;) {
            const void* nul = std::memchr(line.data(), '\0', line.size());
            const std::size_t len = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()) : line.size();
            const std::string_view piece = line.substr(0, len);
            // CR LF, the end of a line read in text mode, is one LF.
            const bool crLf = textMode && !nul && len >= 2 && piece[len - 2] == '\r' && piece[len - 1] == '\n';
            count += crLf ? replacer.run(piece.substr(0, len - 2), "\n") : replacer.run(piece);
            writeResult();
            if (!nul)
                break;
            writer.writeAsIs(std::string_view("\0", 1));
            line.remove_prefix(len + 1);
        }
    };

    // A line of a block that is as on disk: a line without a replacement goes
    // out from where it was read; so do the lines without a candidate.
    auto replaceLine = [&](const char* p, const char* e, const char* candidate) {
        const std::size_t len = static_cast<std::size_t>(e - p);
        const bool crLf = textMode && len >= 2 && e[-2] == '\r' && e[-1] == '\n';
        // The scanner found no possible match before its candidate.
        const auto before = static_cast<std::size_t>(candidate - p);
        const std::int64_t n = crLf ? replacer.run(std::string_view(p, len - 2), "\n", true, before)
                                    : replacer.run(std::string_view(p, len), {}, true, before);
        if (n == 0) {
            writer.writeAsIsInPlace(std::string_view(p, len));
            return;
        }
        count += n;
        writeResult();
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
            writer.writeAsIs(block.substr(0, bom));
            block.remove_prefix(bom);
        }
        first = false;
        checkBlock(block, fileEncoding);
        // Ignoring case upper-cases every line, which rejects bytes that are
        // no character: a block without them (as on disk, a lead byte pairs
        // with CR as badly as with LF) needs no look at each line for them.
        // A block that was checked against its encoding has none.
        const bool valid =
            matchCase || fileEncoding.check != FileEncoding::Check::None || !hasInvalidCharacter(block, enc);
        if (valid && asOnDisk(block, textMode)) {
            // The usual block: the lines without a replacement are written
            // from the block itself, without a copy.
            scanner.scan(
                block, [&](std::string_view lines) { writer.writeAsIsInPlace(lines); }, replaceLine);
        } else {
            scanner.scan(
                block,
                [&](std::string_view lines) {
                    // Whole lines without a possible match go out as they are
                    // on disk, but for a lone LF in text mode, which becomes CR LF.
                    // Ignoring case upper-cases them all the same, which rejects
                    // bytes that are no character.
                    if (!matchCase && hasInvalidCharacter(lines, enc))
                        throw std::invalid_argument("no character of the encoding");
                    if (textMode)
                        writer.writeDiskLines(lines);
                    else
                        writer.writeAsIs(lines);
                },
                finishLine);
        }
        // What was handed over in place must be written before the next block is read.
        writer.flush();
        reportRead(progress, done, blockSize, total);
    }
    return count;
}

} // namespace

Outcome replaceInFile(const std::string& path, std::string_view find, std::string_view replace, bool matchCase,
                      const FileOptions& options)
{
    const std::string_view findText = asText(find);
    const std::string_view replaceText = asText(replace);
    if (findText.empty())
        return Outcome::made(0);

    std::string workFile;
    const Encoding* encoding = nullptr;
    auto finish = [&](Outcome o) {
        o.workFile = workFile;
        if (o.encoding == nullptr)
            o.encoding = encoding;
        return o;
    };
    try {
        // The file is read, and later replaced, as one file from start to end,
        // locked against other Tarns meanwhile.
        TargetFile target(path);
        if (!target.resolve() || !target.open(O_RDONLY | O_NONBLOCK, 0, options.progress))
            return Outcome::failedWith(Failure::CannotOpen, "open", target.notRegular() ? 0 : errno);
        const struct stat& st = target.stat();

        FileEncoding fileEncoding;
        Failure refused = Failure::None;
        if (!chooseEncoding(target.fd(), options, fileEncoding, refused))
            return Outcome::failedWith(refused);
        encoding = fileEncoding.encoding;

        // The texts in the file's encoding, before anything is created.
        std::string fileFind, fileReplace;
        Outcome unconvertible;
        if (!textForFile(findText, options, *encoding, fileFind, unconvertible) ||
            !textForFile(replaceText, options, *encoding, fileReplace, unconvertible))
            return unconvertible;

        // A dry run: the same pass without a work file (textops/ReplacePreview.h).
        if (options.preview != nullptr)
            return finish(Outcome::made(previewReplace(target.fd(), fileFind, fileReplace, matchCase, fileEncoding,
                                                       options, static_cast<std::uint64_t>(st.st_size))));

        SafeRewrite rewrite(target, options);
        rewrite.open();
        workFile = rewrite.workFileName();

        // Upper-casing the search text may reject it: only now, once both
        // files are open, as when the first line is processed.
        LineReplacer replacer(fileFind, fileReplace, matchCase, *encoding);
        CandidateFinder candidates(replacer.foldedFind(), matchCase, *encoding);
        LineScanner scanner(target.fd(), candidates, LineScanner::Where::Anywhere);
        TextWriter writer(rewrite);
        const std::int64_t count = rewriteLines(scanner, replacer, writer, matchCase, fileEncoding, options.progress,
                                                static_cast<std::uint64_t>(st.st_size));
        if (count == 0)
            return finish(Outcome::made(0)); // the work file goes; the file was never opened for writing

        writer.flush();
        rewrite.commit();
        Outcome made = Outcome::made(count);
        made.flushTicket = rewrite.flushTicket();
        return finish(made);
    } catch (const ReplaceLimitError&) {
        return finish(Outcome::failedWith(Failure::NeverEnds));
    } catch (const FileError& e) {
        return finish(Outcome::failedWith(e.failure(), e.what(), e.error()));
    } catch (const IoError& e) {
        return finish(Outcome::failedWith(Failure::Read, e.what(), e.error()));
    } catch (const std::invalid_argument&) {
        return finish(Outcome::failedWith(Failure::InvalidCharacter));
    } catch (const std::bad_alloc&) {
        return finish(Outcome::failedWith(Failure::OutOfMemory));
    }
}

} // namespace textops
