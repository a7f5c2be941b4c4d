// Iconv: iconv conversions, and the few UTF-8 helpers the encodings share.
#include "textops/encoding/Iconv.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <map>
#include <stdexcept>
#include <utility>

#include "textops/base/FileError.h"

namespace textops {

namespace {

// The C library loads a conversion's module when a descriptor needs it and
// unloads it soon after the last one is closed, so that converting the texts
// for each of many files loaded and unloaded it each time (and the unmapping
// stops every thread of the process). One descriptor of each conversion used
// is kept open for the life of the process, which keeps its module loaded.
void keepModuleLoaded(const char* to, const char* from)
{
    static std::mutex mutex;
    // Never destroyed, so that the descriptors stay reachable to the end.
    static auto* kept = new std::map<std::pair<std::string, std::string>, iconv_t>;
    std::lock_guard<std::mutex> lock(mutex);
    const auto failed = reinterpret_cast<iconv_t>(-1);
    auto [place, added] = kept->try_emplace({to, from}, failed);
    if (place->second == failed)
        place->second = ::iconv_open(to, from); // never closed
}

// EMFILE or ENFILE when no file can be opened now, else 0.
int noDescriptorLeft()
{
    const int fd = ::open("/", O_PATH | O_CLOEXEC);
    if (fd < 0)
        return errno == EMFILE || errno == ENFILE ? errno : 0;
    ::close(fd);
    return 0;
}

} // namespace

void keepConversionLoaded(const char* to, const char* from)
{
    keepModuleLoaded(to, from);
}

Iconv::Iconv(const char* to, const char* from) : cd_(::iconv_open(to, from))
{
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
        // Loading the conversion's module takes a descriptor, and the C
        // library tells a module it could not load as a conversion it lacks
        // (EINVAL). None left is the operation's failure, and so it is told.
        if (const int error = noDescriptorLeft())
            throw FileError(Failure::TooManyOpenFiles, "iconv_open", error);
        throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    keepModuleLoaded(to, from);
}

Iconv::~Iconv()
{
    ::iconv_close(cd_); // only fails for a bad descriptor, which the constructor excludes
}

int Iconv::convert(std::string_view& in, std::string& out)
{
    char buffer[4096];
    char* src = const_cast<char*>(in.data()); // iconv's interface is not const-correct; it only reads the input
    std::size_t srcLeft = in.size();
    int result = 0;
    for (;;) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t r = srcLeft > 0 ? ::iconv(cd_, &src, &srcLeft, &dst, &dstLeft)
                                          : ::iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        const int err = errno;
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (r != static_cast<std::size_t>(-1)) {
            if (srcLeft == 0)
                break; // the shift state, if any, was written out too
            continue;
        }
        if (err == E2BIG)
            continue;
        result = err;
        break;
    }
    in = std::string_view(src, srcLeft);
    return result;
}

std::size_t wellFormedUtf8Length(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    if (n == 0)
        return 0;
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    if (b < 0xC2 || b > 0xF4)
        return 0;
    const std::size_t len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (n < len)
        return 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b == 0xE0)
        low = 0xA0;
    else if (b == 0xED)
        high = 0x9F;
    else if (b == 0xF0)
        low = 0x90;
    else if (b == 0xF4)
        high = 0x8F;
    if (p[1] < low || p[1] > high)
        return 0;
    for (std::size_t k = 2; k < len; ++k)
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    return len;
}

char32_t decodeUtf8(std::string_view text, std::size_t& length)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    if (p[0] < 0x80) {
        length = 1;
        return p[0];
    }
    if (p[0] < 0xE0) {
        length = 2;
        return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    }
    if (p[0] < 0xF0) {
        length = 3;
        return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    }
    length = 4;
    return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
}

void appendUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace textops
