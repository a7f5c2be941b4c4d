// replaceInFile(): find and replace in one file, rewritten as a whole, or described in a dry run.
#include "textops/FileReplace.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "textops/MbText.h"
#include "textops/ReplaceOneFile.h"
#include "textops/ReplacePass.h"
#include "textops/Utf16Pass.h"
#include "textops/encoding/Utf16.h"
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
        std::string fileFind = textForFile(findText, options, *fileEncoding.encoding);
        std::string fileReplace = textForFile(replaceText, options, *fileEncoding.encoding);
        // A UTF-16 file searched case for case is searched in its own bytes:
        // only the lines that hold the text are decoded.
        std::string find16 =
            fileEncoding.utf16 && matchCase ? utf8ToUtf16(fileFind, fileEncoding.utf16Order) : std::string();
        ReplaceRun run;
        run.inFileBytes = !find16.empty();
        run.pass = [&options, matchCase, fileFind = std::move(fileFind), fileReplace = std::move(fileReplace),
                    find16 = std::move(find16)](int fd, const FileEncoding& passEncoding, ReplaceSink& sink,
                                                std::uint64_t total) {
            // Upper-casing the search text may reject it: only now, once both
            // files are open, as when the first line is processed.
            LiteralMatcher matcher(fileFind, fileReplace, matchCase, *passEncoding.encoding);
            if (passEncoding.utf16 && !find16.empty())
                return utf16LiteralPass(fd, passEncoding.utf16Order, passEncoding.bomBytesOnDisk(), find16, matcher,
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
