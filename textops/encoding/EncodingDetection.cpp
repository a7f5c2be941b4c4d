// detectEncoding(): a file's encoding found from its bytes: UTF-16, UTF-8, or code page 936 widened to GB18030.
#include "textops/encoding/EncodingDetection.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "textops/base/FileError.h"
#include "textops/MbText.h"
#include "textops/base/FileSystem.h"
#include "textops/base/Reads.h"
#include "textops/base/UninitializedAllocator.h"
#include "textops/encoding/CodePage.h"
#include "textops/encoding/Utf8.h"

namespace textops {

namespace {

// The first look at a file, enough for the marks and most files.
constexpr std::size_t kFirst = std::size_t{64} << 10;
// Then the file is read on in steps of this much.
constexpr std::size_t kStep = std::size_t{1} << 20;
// How much text from the first byte beyond ASCII on decides for UTF-8.
constexpr std::size_t kWindow = std::size_t{1} << 20;

} // namespace

DetectedEncoding detectEncoding(int fd)
{
    DetectedEncoding result;
    // Only as much of the buffer as is read into is ever touched.
    std::vector<char, UninitializedAllocator<char>> buffer(kWindow + kStep);
    char* const buf = buffer.data();
    std::size_t got = readAt(fd, buf, kFirst, 0);
    bool atEnd = got < kFirst;
    const auto* head = reinterpret_cast<const unsigned char*>(buf);
    if (hasUtf16Mark(head, got, result.utf16Order)) {
        result.utf16 = true;
        result.bomLength = 2;
        return result;
    }
    if (got >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        result.encoding = &Utf8::encoding();
        result.bomLength = 3;
        result.fromPart = true;
        return result;
    }

    struct stat st {};
    if (FileSystem::current().fstat(fd, &st) != 0)
        throw FileError(Failure::Read, "fstat", errno);
    if (looksLikeUtf16(head, got, static_cast<std::uint64_t>(st.st_size), result.utf16Order)) {
        result.utf16 = true;
        return result;
    }

    // Find the first byte beyond ASCII.
    off_t offset = 0;
    std::size_t at = asciiPrefixLength(std::string_view(buf, got));
    while (at == got && !atEnd) {
        offset += static_cast<off_t>(got);
        got = readAt(fd, buf, kStep, offset);
        atEnd = got < kStep;
        at = asciiPrefixLength(std::string_view(buf, got));
    }
    if (at == got) {
        result.encoding = &CodePage::gb18030();
        result.asciiOnly = true;
        return result;
    }

    // The window from there, read as far as needed: bytes that are no UTF-8
    // decide at once; well-formed text decides once the window is full or
    // the file ends.
    std::memmove(buf, buf + at, got - at);
    std::size_t have = got - at;
    off_t next = offset + static_cast<off_t>(got);
    for (;;) {
        const std::string_view window(buf, have);
        const std::size_t valid = validUtf8Prefix(window);
        const bool full = have >= kWindow || atEnd;
        // A sequence that the end of what was read cut off may be whole once more is read.
        const bool cut = valid < have && isCutUtf8(window.substr(valid));
        if ((valid < have && !cut) || full) {
            const bool utf8 = valid == have || (!atEnd && cut);
            result.encoding = utf8 ? static_cast<const Encoding*>(&Utf8::encoding()) : &CodePage::gb18030();
            result.fromPart = utf8 && !atEnd;
            // Text that starts as UTF-8 and goes on in bytes that are neither
            // UTF-8 nor GBK (a file put together from both) has no encoding
            // to be edited in: refused alike whatever the search.
            if (!utf8 && valid > 0) {
                std::string_view whole = window;
                // Up to the last character that may be cut in two by the end
                // of what was read: four bytes before it, on a boundary.
                if (!atEnd && whole.size() > 4) {
                    const Encoding& gb = CodePage::gb18030();
                    const auto* p = reinterpret_cast<const unsigned char*>(whole.data());
                    std::size_t at = 0;
                    while (at < whole.size() - 4)
                        at += gb.charLength(p + at, whole.size() - at);
                    whole = whole.substr(0, at);
                }
                result.mixed = hasInvalidCharacter(whole, CodePage::gb18030());
            }
            return result;
        }
        const std::size_t want = std::min(kStep, kWindow - have);
        const std::size_t more = readAt(fd, buf + have, want, next);
        atEnd = more < want;
        have += more;
        next += static_cast<off_t>(more);
    }
}

} // namespace textops
