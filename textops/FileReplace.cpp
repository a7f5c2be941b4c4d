// replaceInFile(): find and replace in one file, rewritten as a whole, or described in a dry run.
#include "textops/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>

#include "textops/FileError.h"
#include "textops/MbText.h"
#include "textops/OutcomeOf.h"
#include "textops/PreviewSink.h"
#include "textops/ReplacePass.h"
#include "textops/RewriteSink.h"
#include "textops/durable/SafeRewrite.h"
#include "textops/durable/TargetFile.h"
#include "textops/encoding/FileEncoding.h"
#include "textops/search/LiteralMatcher.h"

namespace textops {

namespace {

// `ownedTarget` is owned here, since a flush group takes it over with the rewrite at the end.
Outcome replaceIn(std::unique_ptr<TargetFile> ownedTarget, std::string_view find, std::string_view replace,
                  bool matchCase, const FileOptions& options)
{
    TargetFile& target = *ownedTarget;
    const std::string_view findText = asText(find);
    const std::string_view replaceText = asText(replace);
    if (findText.empty())
        return Outcome::made(0);

    std::string workFile;
    const Encoding* encoding = nullptr;
    Outcome outcome = outcomeOf([&] {
        // The file is read, and later replaced, as one file from start to end,
        // locked against other Tarns meanwhile.
        // A dry run shares its lock: it never keeps another dry run waiting,
        // and it waits for no one while it holds it.
        const auto lock = options.preview != nullptr ? TargetFile::Lock::Shared : TargetFile::Lock::Exclusive;
        if (!target.resolve() || !target.open(O_RDONLY | O_NONBLOCK, 0, options.progress, lock)) {
            const int error = target.notRegular() ? 0 : errno;
            throw FileError(Failure::CannotOpen, "open", error);
        }
        const auto total = static_cast<std::uint64_t>(target.stat().st_size);
        const FileEncoding fileEncoding = chooseEncoding(target.fd(), options);
        encoding = fileEncoding.encoding;

        // The texts in the file's encoding, before anything is created.
        const std::string fileFind = textForFile(findText, options, *encoding);
        const std::string fileReplace = textForFile(replaceText, options, *encoding);

        if (options.preview != nullptr) {
            // A dry run: the same pass, heard by a sink that describes; no work
            // file. Its diff is told only once the pass has gone through.
            LiteralMatcher matcher(fileFind, fileReplace, matchCase, *encoding);
            PreviewSink sink(target.fd(), fileEncoding.lineEnds());
            const std::int64_t count = replacePass(target.fd(), matcher, fileEncoding, sink, options.progress, total);
            // A file without a match is not rewritten: nothing of it changes,
            // whatever its line ends.
            FileDiff diff;
            if (count > 0)
                diff.hunks = sink.finish();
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
        auto ownedRewrite = std::make_unique<SafeRewrite>(target, options);
        SafeRewrite& rewrite = *ownedRewrite;
        LiteralMatcher matcher(fileFind, fileReplace, matchCase, *encoding);
        RewriteSink sink(rewrite, fileEncoding.lineEnds(), target.fd(), [&] {
            rewrite.open();
            workFile = rewrite.workFileName();
        });
        const std::int64_t count = replacePass(target.fd(), matcher, fileEncoding, sink, options.progress, total);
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
    if (outcome.encoding == nullptr)
        outcome.encoding = encoding;
    return outcome;
}

} // namespace

Outcome replaceInFile(const std::string& path, std::string_view find, std::string_view replace, bool matchCase,
                      const FileOptions& options)
{
    return replaceIn(std::make_unique<TargetFile>(path), find, replace, matchCase, options);
}

Outcome replaceInFile(const FileAt& file, std::string_view find, std::string_view replace, bool matchCase,
                      const FileOptions& options)
{
    return replaceIn(std::make_unique<TargetFile>(file.folder, file.name, file.shown, file.followLink), find, replace,
                     matchCase, options);
}

} // namespace textops
