// TextReader: a file read in text mode, CR LF as LF.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace textops {

// Reads a file in text mode, in large blocks: each CR LF pair on disk is
// delivered as one LF, also when the pair straddles two reads; every other
// byte (CR alone, NUL, 0x1A, 0xFF) is delivered as it stands.
class TextReader {
public:
    explicit TextReader(int fd, std::size_t blockSize = 1 << 20);

    // The next block of text; an empty view at the end of the file.
    // The view stays valid until the next call. Throws FileError when a read fails.
    std::string_view next();

private:
    int fd_;
    std::size_t blockSize_;
    std::vector<char> buf_;
    bool pendingCr_ = false;
};

} // namespace textops
