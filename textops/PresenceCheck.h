// PresenceCheck: the check of an append only if absent, whether some line of the file equals the content.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textops/base/Progress.h"
#include "textops/encoding/Encoding.h"
#include "textops/encoding/FileEncoding.h"

namespace textops {

// Whether a line of the file equals the key (the content, upper-cased when
// case is ignored): as it is, or once its trailing white space is removed.
// Lines are read in text mode whatever the file's line-end policy: CR LF, LF
// and CR alike end a line, and a NUL byte is no part of a line's text.
class PresenceCheck {
public:
    PresenceCheck(std::string_view key, bool matchCase, const Encoding& enc);

    // Reads the whole file open at `fd` (from its start) for a line equal to
    // the key. Throws FileError when a read fails or the bytes contradict the
    // file's encoding, std::invalid_argument as upper-casing would.
    bool inFile(int fd, const FileEncoding& fileEncoding, Progress* progress, std::uint64_t total);

private:
    std::string_view keyPrefix() const { return std::string_view(key_.data(), keyLen_); }
    void test(std::string_view line, bool validate);

    std::string key_;
    std::size_t keyLen_;
    bool matchCase_;
    const Encoding& enc_;
    bool lengthsKept_;
    bool present_ = false;
    std::string withoutNul_;
};

} // namespace textops
