// replaceInFile(): find and replace in one file, rewritten as a whole, or described in a dry run.
#include "textops/FileReplace.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "textops/MbText.h"
#include "textops/ReplaceFrame.h"
#include "textops/pass/LinePass.h"
#include "textops/pass/Utf16Pass.h"
#include "textops/search/LiteralMatcher.h"

namespace textops {

namespace {

// `ownedTarget` is owned here, since a flush group takes it over with the rewrite at the end.
Outcome replaceIn(std::unique_ptr<TargetFile> ownedTarget, std::string_view find, std::string_view replace,
                  bool matchCase, const FileOptions& options)
{
    const std::string_view findText = asText(find);
    const std::string_view replaceText = asText(replace);
    if (findText.empty())
        return Outcome::made(0);

    return replaceOneFile(std::move(ownedTarget), options, [&](const FileEncoding& fileEncoding, std::uint64_t) {
        // The texts in the file's encoding, before anything is created.
        std::string fileFind = textForFile(findText, options.encodingSettings(), *fileEncoding.encoding);
        std::string fileReplace = textForFile(replaceText, options.encodingSettings(), *fileEncoding.encoding);
        // A UTF-16 file is searched in its own bytes where the text can be:
        // only the lines where it may be are decoded.
        std::shared_ptr<const Utf16Candidates> inBytes;
        if (fileEncoding.utf16 && !fileFind.empty()) {
            auto candidates = std::make_shared<const Utf16Candidates>(fileFind, matchCase, fileEncoding.utf16Order);
            if (candidates->usable())
                inBytes = std::move(candidates);
        }
        ReplaceRun run;
        run.inFileBytes = inBytes != nullptr;
        run.pass = [&options, matchCase, fileFind = std::move(fileFind), fileReplace = std::move(fileReplace),
                    inBytes](int fd, const FileEncoding& passEncoding, ReplaceSink& sink, std::uint64_t total) {
            // Upper-casing the search text may reject it: only now, once both
            // files are open, as when the first line is processed.
            LiteralMatcher matcher(fileFind, fileReplace, matchCase, *passEncoding.encoding);
            if (passEncoding.utf16 && inBytes != nullptr)
                return utf16LiteralPass(fd, passEncoding.utf16Order, passEncoding.bomBytesOnDisk(), *inBytes, matcher,
                                        sink, options.progress, total);
            return replacePass(fd, matcher, passEncoding, sink, options.progress, total);
        };
        return run;
    });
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
