#include "cli/TerminalText.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include <iconv.h>
#include <langinfo.h>

#include "cli/ConversionError.h"
#include "textops/encoding/CodePage.h"
#include "textops/encoding/ShownText.h"
#include "textops/encoding/Iconv.h"

namespace cli {

namespace {

// Owns one iconv descriptor.
struct Converter {
    iconv_t cd;
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(cd); // only fails for a bad descriptor, which ok() excludes
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

enum class Stop { Done, Unconvertible, Incomplete };

// Converts as much of `in` as it can, appending to `out`; leaves `in` at the
// first byte that could not be converted.
Stop convert(iconv_t cd, std::string_view& in, std::string& out)
{
    char buf[4096];
    char* src = const_cast<char*>(in.data()); // iconv's interface is not const-correct; it only reads the input
    std::size_t srcLeft = in.size();
    bool flushed = false;
    for (;;) {
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        std::size_t r;
        if (srcLeft > 0) {
            r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        } else {
            // All input taken: let the converter write out any shift state it holds.
            r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
            flushed = r != static_cast<std::size_t>(-1);
        }
        const int err = errno;
        out.append(buf, static_cast<std::size_t>(dst - buf));
        in = std::string_view(src, srcLeft);
        if (r != static_cast<std::size_t>(-1)) {
            if (flushed)
                return Stop::Done;
            continue;
        }
        if (err == E2BIG)
            continue;
        return err == EINVAL ? Stop::Incomplete : Stop::Unconvertible;
    }
}

} // namespace

TerminalText::TerminalText()
{
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    passesBytes_ = name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
    const char* codeset = nl_langinfo(CODESET);
    charset_ = codeset != nullptr ? codeset : "";
    // The messages' conversion is loaded now, while the process has
    // descriptors to spare, and stays loaded: the message that says none are
    // left must still be shown.
    if (!passesBytes_)
        toTerminal("a");
}

std::string TerminalText::toUtf8(std::string_view text, std::string_view what) const
{
    if (passesBytes_)
        return std::string(text);
    Converter conv("UTF-8", charset_.c_str());
    if (!conv.ok())
        throw ConversionError("cannot convert " + std::string(what) + " from " + charset_ + ": " + std::strerror(errno));
    std::string out;
    std::string_view rest = text;
    if (convert(conv.cd, rest, out) == Stop::Done)
        return out;
    const std::size_t offset = text.size() - rest.size();
    throw ConversionError(std::string(what) + " is not valid " + charset_ + " text (at byte " + std::to_string(offset) + ")");
}

std::string TerminalText::toTerminal(std::string_view codePageText) const
{
    return toTerminal(codePageText, textops::CodePage::gb18030());
}

std::string TerminalText::toTerminal(std::string_view text, const textops::Encoding& enc) const
{
    if (passesBytes_)
        return std::string(text);
    // To UTF-8 first; bytes that are no text of the encoding show as '?'.
    const std::string utf8 = textops::shownUtf8(text, enc, "?");
    Converter conv(charset_.c_str(), "UTF-8");
    if (!conv.ok())
        return utf8; // an unknown terminal character set: UTF-8 is the best guess
    std::string out;
    std::string_view left = utf8;
    while (convert(conv.cd, left, out) != Stop::Done) {
        out += '?';
        // Skip the one character that could not be shown.
        const std::size_t len = textops::wellFormedUtf8Length(left);
        left.remove_prefix(len > 0 ? len : 1);
    }
    return out;
}

} // namespace cli
