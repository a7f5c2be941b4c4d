// TextSource: a file's text as a pass reads it, its own bytes or a UTF-16 file's text in UTF-8, decided in one place.
#include "textops/encoding/TextSource.h"

namespace textops {

TextSource::TextSource(int fd, const FileEncoding& encoding, From from)
{
    if (encoding.utf16)
        decoder_ = std::make_unique<Utf16Reader>(
            fd, encoding.utf16Order, from == From::Start ? Utf16Reader::From::Start : Utf16Reader::From::Offset);
}

int textByPosition(int fd, const FileEncoding& encoding, UniqueFd& holder, std::uint64_t& size)
{
    if (!encoding.utf16)
        return fd;
    holder = UniqueFd(decodedCopy(fd, encoding.utf16Order, size));
    return holder.get();
}

} // namespace textops
