#include "textops/FileReplace.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "textops/CandidateFinder.h"
#include "textops/FileOpening.h"
#include "textops/IoError.h"
#include "textops/LineReplacer.h"
#include "textops/LineScanner.h"
#include "textops/MbText.h"
#include "textops/SafeRewrite.h"
#include "textops/TextWriter.h"
#include "textops/UniqueFd.h"

namespace textops {

namespace {

struct CancelledError {};

// Tells the caller how far the reading got; stops when asked to.
void reportBlock(Progress* progress, std::uint64_t& done, std::size_t blockSize, std::uint64_t total)
{
    if (progress == nullptr)
        return;
    done += blockSize;
    progress->advanced(done, total);
    if (progress->cancelRequested())
        throw CancelledError{};
}

// The pass over the file: every line goes to the work file, replaced where
// it holds a match. Returns the number of replacements.
std::int64_t rewriteLines(LineScanner& scanner, LineReplacer& replacer, TextWriter& writer, bool matchCase,
                          const Encoding& enc, Progress* progress, std::uint64_t total)
{
    std::uint64_t done = 0;
    std::int64_t count = 0;
    std::string piece;
    std::string lineBuffer;

    // One line in text mode (its line end included) goes through the
    // replacer. A NUL byte is data that no text holds: it splits the line
    // into texts of their own and is written back between them.
    auto finishLine = [&](std::string_view line) {
        for (;;) {
            const void* nul = std::memchr(line.data(), '\0', line.size());
            const std::size_t len = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()) : line.size();
            piece.assign(line.data(), len);
            count += replacer.apply(piece);
            writer.write(piece);
            if (!nul)
                break;
            writer.put('\0');
            line.remove_prefix(len + 1);
        }
    };

    for (;;) {
        const std::string_view block = scanner.nextBlock();
        if (block.empty())
            break;
        scanner.scan(
            block,
            [&](std::string_view lines) {
                // Whole lines without a possible match go out as they are on
                // disk, but for a lone LF, which becomes CR LF. Ignoring case
                // upper-cases them all the same, which rejects bytes that
                // are no character.
                if (!matchCase && hasInvalidCharacter(lines, enc))
                    throw std::invalid_argument("no character of the encoding");
                writer.writeDiskLines(lines);
            },
            [&](const char* p, const char* e) { finishLine(textModeLine(p, e, lineBuffer)); });
        reportBlock(progress, done, block.size(), total);
    }
    return count;
}

} // namespace

Outcome replaceInFile(const std::string& path, std::string_view find, std::string_view replace, bool matchCase,
                      const Encoding& enc, Progress* progress)
{
    const std::string_view findText = asText(find);
    const std::string_view replaceText = asText(replace);
    if (findText.empty())
        return Outcome::made(0);

    struct stat st {};
    bool notRegular = false;
    UniqueFd target(openRegularForReading(path, st, notRegular));
    if (!target.valid())
        return Outcome::failedWith(Failure::CannotOpen, "open", notRegular ? 0 : errno);

    std::string workFile;
    auto withWorkFile = [&](Outcome o) {
        o.workFile = workFile;
        return o;
    };
    try {
        if (startsWithUtf16Mark(target.get()))
            return Outcome::failedWith(Failure::Utf16File);

        SafeRewrite rewrite(path, st);
        rewrite.open();
        workFile = rewrite.workFileName();

        // Upper-casing the search text may reject it: only now, once both
        // files are open, as when the first line is processed.
        LineReplacer replacer(findText, replaceText, matchCase, enc);
        CandidateFinder candidates(replacer.foldedFind(), matchCase, enc);
        LineScanner scanner(target.get(), candidates, LineScanner::Where::Anywhere);
        TextWriter writer(rewrite);
        const std::int64_t count =
            rewriteLines(scanner, replacer, writer, matchCase, enc, progress, static_cast<std::uint64_t>(st.st_size));
        target.reset();
        if (count == 0)
            return withWorkFile(Outcome::made(0)); // the work file goes; the file was never opened for writing

        writer.flush();
        rewrite.commit();
        return withWorkFile(Outcome::made(count));
    } catch (const CancelledError&) {
        return withWorkFile(Outcome::failedWith(Failure::Cancelled));
    } catch (const ReplaceLimitError&) {
        return withWorkFile(Outcome::failedWith(Failure::NeverEnds));
    } catch (const FileError& e) {
        return withWorkFile(Outcome::failedWith(e.failure(), e.what(), e.error()));
    } catch (const IoError& e) {
        return withWorkFile(Outcome::failedWith(Failure::Read, e.what(), e.error()));
    } catch (const std::invalid_argument&) {
        return withWorkFile(Outcome::failedWith(Failure::InvalidCharacter));
    } catch (const std::bad_alloc&) {
        return withWorkFile(Outcome::failedWith(Failure::OutOfMemory));
    }
}

} // namespace textops
