// replaceInFrame(): the frame of a replace in one file, whatever searches it: the file opened and locked, its encoding chosen, one pass into the dry run's sink or the rewrite's.
#include "textops/ReplaceFrame.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "textops/base/FileError.h"
#include "textops/base/FileStamp.h"
#include "textops/OutcomeOf.h"
#include "textops/pass/ObservingSink.h"
#include "textops/pass/PreviewSink.h"
#include "textops/pass/Utf16TextSink.h"
#include "textops/pass/RewriteSink.h"
#include "textops/durable/SafeRewrite.h"
#include "textops/durable/FlushGroup.h"
#include "textops/durable/TargetFile.h"
#include "textops/base/UniqueFd.h"
#include "textops/encoding/TextSource.h"
#include "textops/encoding/Utf16.h"

namespace textops {

namespace {

// The byte order of a UTF-16 file whose pass tells its own bytes: its lines
// are decoded for an observer that shows them.
std::optional<Utf16Order> utf16InBytes(const FileEncoding& fileEncoding, LinesTold told)
{
    if (fileEncoding.utf16 && told == LinesTold::FileBytes)
        return fileEncoding.utf16Order;
    return std::nullopt;
}

} // namespace

Outcome replaceInFrame(std::unique_ptr<TargetFile> ownedTarget, const FileOptions& options, const ReplacePrepare& prepare)
{
    TargetFile& target = *ownedTarget;
    std::string workFile;
    const Encoding* encoding = nullptr;
    std::optional<Utf16Order> utf16;
    FileStamp stamp;
    Outcome outcome = outcomeOf([&] {
        // The file is read, and later replaced, as one file from start to end,
        // locked against other Tarns meanwhile. A dry run shares its lock: it
        // never keeps another dry run waiting, and it waits for no one while
        // it holds it.
        const auto lock = options.preview != nullptr ? TargetFile::Lock::Shared : TargetFile::Lock::Exclusive;
        if (!target.resolve() || !target.open(O_RDONLY | O_NONBLOCK, 0, options.progress, lock)) {
            const int error = target.notRegular() ? 0 : errno;
            // A file that an earlier look found is gone since.
            if (options.expected && error == ENOENT)
                throw FileError(Failure::Stale, "open", error);
            throw FileError(Failure::CannotOpen, "open", error);
        }
        stamp = FileStamp::of(target.stat());
        if (options.expected && stamp != *options.expected)
            throw FileError(Failure::Stale, "", 0);
        const auto total = static_cast<std::uint64_t>(target.stat().st_size);
        const FileEncoding fileEncoding = chooseEncoding(target.fd(), options.encodingSettings());
        encoding = fileEncoding.encoding;
        if (fileEncoding.utf16)
            utf16 = fileEncoding.utf16Order;

        // The search in the file's encoding, before anything is created.
        const PassSearch search = prepare(fileEncoding, total);
        const LinesTold told = linesTold(fileEncoding, search);

        if (options.preview != nullptr) {
            // A dry run: the same pass, heard by a sink that describes; no work
            // file. Its diff is told only once the pass has gone through.
            // A UTF-16 file is shown as its text in UTF-8, which the diff
            // reads again by position from a copy of it.
            UniqueFd copy;
            std::uint64_t size = total;
            const int source = textByPosition(target.fd(), fileEncoding, copy, size);
            PreviewSink preview(source, fileEncoding.lineEnds());
            Utf16TextSink asText(preview, fileEncoding.utf16Order);
            const bool decodes = fileEncoding.utf16 && told == LinesTold::FileBytes;
            ReplaceSink& described = decodes ? static_cast<ReplaceSink&>(asText) : preview;
            std::optional<ObservingSink> observed;
            if (options.lines != nullptr)
                observed.emplace(described, *options.lines, utf16InBytes(fileEncoding, told));
            ReplaceSink& sink = observed ? static_cast<ReplaceSink&>(*observed) : described;
            const std::int64_t count = runPass(target.fd(), fileEncoding, search, sink, options.progress, total);
            // A file without a match is not rewritten: nothing of it changes,
            // whatever its line ends.
            FileDiff diff;
            if (count > 0)
                diff.hunks = preview.finish();
            if (!diff.hunks.empty()) {
                diff.encoding = encoding;
                diff.modified = target.stat().st_mtim;
                options.preview->fileDiff(std::move(diff));
            }
            return Outcome::made(count);
        }

        // The work file is made at the first change: a file without a match
        // leaves its folder as it was, and one that may not be written, or
        // whose folder may not be, is simply not found.
        auto ownedRewrite = std::make_unique<SafeRewrite>(
            target, RewriteSettings{options.backupSuffix, options.flushGroup, options.workFileBesideFile, options.progress});
        SafeRewrite& rewrite = *ownedRewrite;
        // A UTF-16 file read as its text in UTF-8 is written back in UTF-16,
        // unit for unit; the lines before the first change are decoded again
        // for it. A pass in the file's own bytes needs neither.
        const bool encodes = fileEncoding.utf16 && told == LinesTold::Text;
        Utf16Sink utf16(rewrite, fileEncoding.utf16Order);
        ByteSink& out = encodes ? static_cast<ByteSink&>(utf16) : rewrite;
        RewriteSink writer(out, fileEncoding.lineEnds(), target.fd(), [&] {
            rewrite.open();
            workFile = rewrite.workFileName();
        });
        TextSource again(target.fd(), fileEncoding, TextSource::From::Start);
        if (encodes)
            writer.readAgainThrough(*again.decoder());
        std::optional<ObservingSink> observed;
        if (options.lines != nullptr)
            observed.emplace(writer, *options.lines, utf16InBytes(fileEncoding, told));
        ReplaceSink& sink = observed ? static_cast<ReplaceSink&>(*observed) : writer;
        const std::int64_t count = runPass(target.fd(), fileEncoding, search, sink, options.progress, total);
        if (count == 0)
            return Outcome::made(0); // the file was never opened for writing
        Outcome made = Outcome::made(count);
        if (options.flushGroup != nullptr) // committed with others: done once the group says so
            made.flushTicket = options.flushGroup->add(std::move(ownedTarget), std::move(ownedRewrite), options.folderHold);
        else
            rewrite.commit();
        return made;
    });
    outcome.workFile = workFile;
    outcome.stamp = stamp;
    if (outcome.encoding == nullptr)
        outcome.encoding = encoding;
    outcome.utf16 = utf16;
    return outcome;
}

} // namespace textops
