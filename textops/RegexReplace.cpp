// replaceRegexInFile(): replace by regular expression in one file, rewritten as a whole, or described in a dry run.
#include "textops/RegexReplace.h"

#include <memory>
#include <utility>

#include "textops/base/FileError.h"
#include "textops/ReplaceFrame.h"
#include "textops/pass/WholeFilePass.h"
#include "textops/pass/PassChoice.h"
#include "textops/search/RegexMatcher.h"

namespace textops {

namespace {

Outcome replaceRegexIn(std::unique_ptr<TargetFile> target, const RegexSearch& search, const FileOptions& options)
{
    return replaceInFrame(std::move(target), options, [&](const FileEncoding& fileEncoding, std::uint64_t total) {
        // A UTF-16 file's text in UTF-8 is what counts: told as it is read.
        if (search.multiline() && total > kWholeFileLimit && !fileEncoding.utf16)
            throw FileError(Failure::WholeFileTooLarge, "", 0);
        const RegexProgram& program = search.programFor(*fileEncoding.encoding);
        // Set up now, so that a replacement the file cannot hold refuses it
        // before anything is created; the time bound runs from here.
        PassSearch pass;
        if (search.multiline()) {
            pass.wholeFile = std::make_shared<RegexReplacer>(program, *fileEncoding.encoding, search.bounds(), total);
            pass.wholeFile->setMaxCount(options.maxCount);
            return pass;
        }
        auto matcher = std::make_shared<RegexMatcher>(program, *fileEncoding.encoding, search.bounds(), total);
        matcher->setMaxCount(options.maxCount);
        pass.lineMatcher = [matcher](const Encoding&) -> Matcher& { return *matcher; };
        return pass;
    });
}

} // namespace

Outcome replaceRegexInFile(const std::string& path, const RegexSearch& search, const FileOptions& options)
{
    return replaceRegexIn(std::make_unique<TargetFile>(path), search, options);
}

Outcome replaceRegexInFile(const FileAt& file, const RegexSearch& search, const FileOptions& options)
{
    return replaceRegexIn(std::make_unique<TargetFile>(file.folder, file.name, file.shown, file.followLink), search,
                          options);
}

} // namespace textops
