// FileEncoding: the encoding one file is read and written in, how it is chosen, and texts converted into it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "textops/encoding/Encoding.h"
#include "textops/encoding/EncodingChoice.h"
#include "textops/encoding/LineEnds.h"
#include "textops/encoding/Utf16.h"

namespace textops {

// The encoding that one file is read and written in, and what its bytes must
// bear out as they are read.
//
// A UTF-16 file is read as the UTF-8 text it holds (textops/encoding/Utf16.h)
// and written back from it: `encoding` is then UTF-8, the encoding that its
// lines and texts are matched in, and `bomLength` the length of its mark in
// UTF-8 (3), which the pass hands on like any bytes.
struct FileEncoding {
    const Encoding* encoding = nullptr;
    std::size_t bomLength = 0;
    bool utf16 = false;
    Utf16Order utf16Order = Utf16Order::Le;
    enum class Check {
        None,          // any bytes (code page 936 found from the bytes, as it always was)
        Contradiction, // found from the start of the file: the rest must be the same encoding
        Validity,      // chosen by the user: every byte must be valid in it
        Decoded,       // UTF-16 read as UTF-8: checked as it is decoded, valid by construction
    } check = Check::None;

    // The length of the byte-order mark in the file itself.
    std::size_t bomBytesOnDisk() const { return utf16 ? (bomLength > 0 ? 2 : 0) : bomLength; }

    // How the file's line ends are read and written.
    LineEnds lineEnds() const { return lineEndsFor(*encoding); }
};

// The encoding that a choice names; Auto names the tool's own, code page 936
// widened to GB18030 (the encoding of a file that cannot be read). UTF-16
// files are matched in UTF-8.
const Encoding& encodingFor(EncodingChoice choice);

// What a file of ASCII bytes only is taken as in a locale whose character set
// is `codeset` (nl_langinfo(CODESET)): UTF-8 in a UTF-8 locale, else code
// page 936 widened to GB18030 (in a GBK or GB18030 locale, and as the tool
// has always taken it elsewhere).
EncodingChoice encodingForAsciiFiles(std::string_view codeset);

// How a file that cannot be read (a missing one) is written under `settings`.
FileEncoding encodingWithoutFile(const EncodingSettings& settings);

// Decides the encoding of the file open at `fd`. Throws FileError:
// Failure::Utf16File when the file is UTF-16 and another encoding was chosen,
// Failure::Utf16Malformed when a UTF-16 file has an odd length,
// Failure::Read when it cannot be read.
FileEncoding chooseEncoding(int fd, const EncodingSettings& settings);

// Checks a block of whole lines of the file against its encoding. Throws
// FileError (Failure::EncodingContradiction or Failure::NotValidInEncoding).
void checkBlock(std::string_view block, const FileEncoding& fileEncoding);

// Reads the file from where its offset stands (its start) to its end and
// checks it as checkBlock does. Throws FileError.
void checkWhole(int fd, const FileEncoding& fileEncoding);

// A text handed to an operation, in the file's encoding `target`. Throws
// FileError (Failure::TextNotRepresentable with the character, or
// Failure::TextInvalid) when it cannot be.
std::string textForFile(std::string_view text, const EncodingSettings& settings, const Encoding& target);

} // namespace textops
