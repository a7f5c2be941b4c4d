// ByteSource: where a line reader takes the bytes of a file from, in place of read(2) on its descriptor.
#pragma once

#include <cstddef>

namespace textops {

// Bytes of a file as a reader is to see them: a UTF-16 file is seen as the
// UTF-8 text it holds (textops/encoding/Utf16.h).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `n` > 0 bytes into `buf`; 0 at the end. Throws FileError.
    virtual std::size_t read(char* buf, std::size_t n) = 0;
};

} // namespace textops
