// replaceInFile(): find and replace in one file, rewritten as a whole, or described in a dry run.
#include "textops/FileReplace.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "textops/MbText.h"
#include "textops/ReplaceFrame.h"
#include "textops/pass/PassChoice.h"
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

    return replaceInFrame(std::move(ownedTarget), options, [&](const FileEncoding& fileEncoding, std::uint64_t) {
        // The texts in the file's encoding, before anything is created.
        std::string fileFind = textForFile(findText, options.encodingSettings(), *fileEncoding.encoding);
        std::string fileReplace = textForFile(replaceText, options.encodingSettings(), *fileEncoding.encoding);
        PassSearch search;
        // A UTF-16 file is searched in its own bytes where the text can be:
        // only the lines where it may be are decoded.
        if (fileEncoding.utf16 && !fileFind.empty())
            search.utf16Bytes = std::make_shared<const Utf16Candidates>(fileFind, matchCase, fileEncoding.utf16Order);
        // Upper-casing the search text may reject it: only once the pass
        // starts, when both files are open, as when the first line is processed.
        auto matcher = std::make_shared<std::unique_ptr<LiteralMatcher>>();
        search.lineMatcher = [matcher, matchCase, fileFind = std::move(fileFind), fileReplace = std::move(fileReplace),
                              maxCount = options.maxCount](const Encoding& linesIn) -> Matcher& {
            *matcher = std::make_unique<LiteralMatcher>(fileFind, fileReplace, matchCase, linesIn);
            (*matcher)->setMaxCount(maxCount);
            return **matcher;
        };
        return search;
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
