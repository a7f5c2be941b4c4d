#include "textops/EncodingDetection.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "textops/CodePage.h"
#include "textops/FileOpening.h"
#include "textops/FileSystem.h"
#include "textops/IoError.h"
#include "textops/MbText.h"
#include "textops/UninitializedAllocator.h"
#include "textops/Utf8.h"

namespace textops {

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;
// How much text from the first byte beyond ASCII on decides for UTF-8.
constexpr std::size_t kWindow = std::size_t{1} << 20;

} // namespace

DetectedEncoding detectEncoding(int fd)
{
    DetectedEncoding result;
    std::vector<char, UninitializedAllocator<char>> buf(kBlock + kWindow); // only what is read is looked at
    std::size_t got = readAt(fd, buf.data(), kBlock, 0);
    const auto* head = reinterpret_cast<const unsigned char*>(buf.data());
    if (got >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))
        return result; // UTF-16
    if (got >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        result.encoding = &Utf8::encoding();
        result.bomLength = 3;
        result.fromPart = true;
        return result;
    }

    // Find the first byte beyond ASCII.
    off_t offset = 0;
    for (;;) {
        const std::size_t at = asciiPrefixLength(std::string_view(buf.data(), got));
        if (at < got) {
            // Take the window from there (reading on as far as it reaches) and
            // see whether it is UTF-8.
            std::memmove(buf.data(), buf.data() + at, got - at);
            std::size_t have = got - at;
            const off_t windowStart = offset + static_cast<off_t>(at);
            bool atEnd = got < kBlock;
            if (!atEnd && have < kWindow) {
                const std::size_t more = readAt(fd, buf.data() + have, kWindow - have, windowStart + static_cast<off_t>(have));
                atEnd = have + more < kWindow;
                have += more;
            }
            const std::string_view window(buf.data(), have);
            const std::size_t valid = validUtf8Prefix(window);
            const bool utf8 = valid == have || (!atEnd && isCutUtf8(window.substr(valid)));
            result.encoding = utf8 ? static_cast<const Encoding*>(&Utf8::encoding()) : &CodePage::gb18030();
            result.fromPart = utf8 && !atEnd;
            return result;
        }
        if (got < kBlock)
            break; // the end: ASCII only
        offset += static_cast<off_t>(got);
        got = readAt(fd, buf.data(), kBlock, offset);
    }
    result.encoding = &CodePage::gb18030();
    return result;
}

} // namespace textops
