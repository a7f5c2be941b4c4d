#include "batch/FileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "textops/base/FileSystem.h"
#include "textops/encoding/Utf16.h"

namespace batch {

std::optional<SkipReason> checkFile(int folder, const std::string& name, bool followLink, bool binaryAsText,
                                    textops::EncodingChoice encoding, int& error)
{
    textops::FileSystem& fs = textops::FileSystem::current();
    error = 0;
    // Non-blocking, so that a FIFO with no writer does not hold the run up.
    const int fd = fs.openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW), 0);
    if (fd < 0) {
        error = errno;
        return error == ELOOP && !followLink ? SkipReason::Link : SkipReason::Unreadable;
    }
    struct stat st {};
    std::optional<SkipReason> reason;
    if (fs.fstat(fd, &st) != 0) {
        error = errno;
        reason = SkipReason::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        reason = SkipReason::Special;
    } else {
        // One buffer a thread: allocated and cleared once, not for every file.
        thread_local std::vector<char> head(kBinaryCheckBytes);
        std::size_t got = 0;
        while (got < head.size()) {
            const ssize_t r = fs.read(fd, head.data() + got, head.size() - got);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0) {
                error = errno;
                reason = SkipReason::Unreadable;
                break;
            }
            if (r == 0)
                break;
            got += static_cast<std::size_t>(r);
        }
        const auto* b = reinterpret_cast<const unsigned char*>(head.data());
        textops::Utf16Order order = textops::Utf16Order::Le;
        if (reason) {
            // unreadable
        } else if (encoding == textops::EncodingChoice::Utf16Le || encoding == textops::EncodingChoice::Utf16Be) {
            // UTF-16 named: its NUL bytes are text.
        } else if (textops::hasUtf16Mark(b, got, order) ||
                   textops::looksLikeUtf16(b, got, static_cast<std::uint64_t>(st.st_size), order)) {
            // UTF-16 is edited when the encoding is found from the bytes.
            if (encoding != textops::EncodingChoice::Auto)
                reason = SkipReason::Utf16;
        } else if (!binaryAsText && std::memchr(head.data(), '\0', got) != nullptr) {
            reason = SkipReason::Binary;
        }
    }
    fs.close(fd); // only read
    return reason;
}

} // namespace batch
