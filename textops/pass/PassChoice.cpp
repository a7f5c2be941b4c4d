// runPass(): which pass a file and a search get, chosen in one place, and the form in which its sink hears the lines.
#include "textops/pass/PassChoice.h"

#include "textops/encoding/Utf8.h"
#include "textops/pass/LinePass.h"
#include "textops/pass/WholeFilePass.h"

namespace textops {

namespace {

bool inFileBytes(const FileEncoding& fileEncoding, const PassSearch& search)
{
    return fileEncoding.utf16 && search.utf16Bytes != nullptr && search.utf16Bytes->usable();
}

} // namespace

LinesTold linesTold(const FileEncoding& fileEncoding, const PassSearch& search)
{
    return !fileEncoding.utf16 || inFileBytes(fileEncoding, search) ? LinesTold::FileBytes : LinesTold::Text;
}

std::int64_t runPass(int fd, const FileEncoding& fileEncoding, const PassSearch& search, ReplaceSink& sink,
                     Progress* progress, std::uint64_t total)
{
    if (search.wholeFile)
        return wholeFilePass(fd, *search.wholeFile, fileEncoding, sink, progress, total);
    Matcher& matcher = search.lineMatcher(*fileEncoding.encoding);
    if (inFileBytes(fileEncoding, search))
        return utf16LiteralPass(fd, fileEncoding.utf16Order, fileEncoding.bomBytesOnDisk(), *search.utf16Bytes, matcher,
                                sink, progress, total);
    return replacePass(fd, matcher, fileEncoding, sink, progress, total);
}

} // namespace textops
