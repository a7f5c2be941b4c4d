// TextSource: a file's text as a pass reads it, its own bytes or a UTF-16 file's text in UTF-8, decided in one place.
#pragma once

#include <cstdint>
#include <memory>

#include "textops/base/ByteSource.h"
#include "textops/base/UniqueFd.h"
#include "textops/encoding/FileEncoding.h"
#include "textops/encoding/Utf16.h"

namespace textops {

// Where the passes, the presence check and the dry runs take a file's text
// from: a file read in its own encoding is its bytes; a UTF-16 file is read
// as the UTF-8 text it holds (textops/encoding/Utf16.h).
class TextSource {
public:
    // Where reading starts: where the file's offset stands, or its start.
    enum class From { Offset, Start };

    TextSource(int fd, const FileEncoding& encoding, From from = From::Offset);

    // What a line reader takes the text from in place of the file's bytes;
    // null when it reads the file itself.
    ByteSource* decoder() { return decoder_.get(); }

    // How many of the file's own bytes lie behind `textBytes` bytes of text
    // read so far (the progress counts the file's bytes).
    std::uint64_t fileBytes(std::uint64_t textBytes) const
    {
        return decoder_ ? decoder_->bytesRead() : textBytes;
    }

private:
    std::unique_ptr<Utf16Reader> decoder_;
};

// The file's text where a dry run reads it again by position (the context of
// its diff): the file open at `fd` itself, or for a UTF-16 file a copy of its
// text in UTF-8 in an unnamed temporary file, which `holder` keeps open.
// `size` is the text's length on entry the file's. Throws FileError.
int textByPosition(int fd, const FileEncoding& encoding, UniqueFd& holder, std::uint64_t& size);

} // namespace textops
