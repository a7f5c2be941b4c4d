#include "cli/TerminalText.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include <iconv.h>
#include <langinfo.h>

#include "cli/ConversionError.h"
#include "textops/CodePage.h"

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

// Describes the character at the start of `rest` (a text in the locale's
// character set) for an error message: "U+XXXX", or empty when the bytes are
// no character of the locale at all.
std::string describeCharacter(std::string_view rest)
{
    std::mbstate_t state{};
    wchar_t wc = 0;
    const std::size_t n = std::mbrtowc(&wc, rest.data(), rest.size(), &state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2))
        return {};
    char code[16];
    std::snprintf(code, sizeof code, "U+%04lX", static_cast<unsigned long>(wc));
    return code;
}

} // namespace

TerminalText::TerminalText()
{
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    passesBytes_ = name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
    const char* codeset = nl_langinfo(CODESET);
    charset_ = codeset != nullptr ? codeset : "";
}

std::string TerminalText::toEncoding(std::string_view text, std::string_view what, const textops::Encoding& enc) const
{
    if (passesBytes_)
        return std::string(text);
    Converter conv(enc.iconvName(), charset_.c_str());
    if (!conv.ok())
        throw ConversionError("cannot convert " + std::string(what) + " from " + charset_ + " to " + enc.iconvName() + ": " +
                              std::strerror(errno));

    std::string out;
    std::string_view rest = text;
    const Stop stop = convert(conv.cd, rest, out);
    if (stop == Stop::Done)
        return out;
    const std::size_t offset = text.size() - rest.size();
    const std::string character = describeCharacter(rest);
    if (character.empty())
        throw ConversionError(std::string(what) + " is not valid " + charset_ + " text (at byte " + std::to_string(offset) + ")");
    throw ConversionError(std::string(what) + " holds the character " + character + ", which " + enc.displayName() +
                          " cannot hold (at byte " + std::to_string(offset) + ")");
}

std::string TerminalText::toTerminal(std::string_view codePageText) const
{
    return toTerminal(codePageText, textops::CodePage::gbk());
}

std::string TerminalText::toTerminal(std::string_view text, const textops::Encoding& enc) const
{
    if (passesBytes_)
        return std::string(text);
    Converter conv(charset_.c_str(), enc.iconvName());
    if (!conv.ok())
        return std::string(text); // an unknown terminal character set: the bytes are the best we have

    std::string out;
    std::string_view rest = text;
    while (convert(conv.cd, rest, out) != Stop::Done) {
        out += '?';
        // Skip the one character that could not be shown.
        rest.remove_prefix(enc.charLength(reinterpret_cast<const unsigned char*>(rest.data()), rest.size()));
    }
    return out;
}

} // namespace cli
