#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "textops/encoding/Encoding.h"
#include "textops/FileOptions.h"
#include "textops/Outcome.h"

namespace textops {

// The encoding that one file is read and written in, and what its bytes must
// bear out as they are read.
struct FileEncoding {
    const Encoding* encoding = nullptr;
    std::size_t bomLength = 0;
    enum class Check {
        None,          // any bytes (code page 936 found from the bytes, as it always was)
        Contradiction, // found from the start of the file: the rest must be the same encoding
        Validity,      // chosen by the user: every byte must be valid in it
    } check = Check::None;
};

// Decides the encoding of the file open at `fd`. Returns false with `failure`
// set when the file is UTF-16. Throws IoError.
bool chooseEncoding(int fd, const FileOptions& options, FileEncoding& chosen, Failure& failure);

// Checks a block of whole lines of the file against its encoding. Throws
// FileError (Failure::EncodingContradiction or Failure::NotValidInEncoding).
void checkBlock(std::string_view block, const FileEncoding& fileEncoding);

// Reads the file from where its offset stands (its start) to its end and
// checks it as checkBlock does. Throws IoError and FileError.
void checkWhole(int fd, const FileEncoding& fileEncoding);

// A text handed to an operation, in the file's encoding. Returns false with
// the outcome's failure (Failure::TextNotRepresentable, Failure::TextInvalid)
// and character set when it cannot be.
bool textForFile(std::string_view text, const FileOptions& options, const Encoding& target, std::string& out,
                 Outcome& failure);

} // namespace textops
