#include "platform/CodePageText.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <iconv.h>

#include "platform/UnrepresentableTextError.h"

namespace {

constexpr const char kCodePage[] = "GBK";

// 输入的文字中有简体中文代码页 (GBK) 不能表示的字符 U+XXXX，操作没有执行，文件没有改动。
constexpr const char kUnrepresentableHead[] =
    "\xCA\xE4\xC8\xEB\xB5\xC4\xCE\xC4\xD7\xD6\xD6\xD0\xD3\xD0\xBC\xF2\xCC\xE5\xD6\xD0\xCE\xC4\xB4\xFA\xC2\xEB\xD2\xB3"
    " (GBK) "
    "\xB2\xBB\xC4\xDC\xB1\xED\xCA\xBE\xB5\xC4\xD7\xD6\xB7\xFB ";
constexpr const char kUnrepresentableTail[] =
    "\xA3\xAC\xB2\xD9\xD7\xF7\xC3\xBB\xD3\xD0\xD6\xB4\xD0\xD0\xA3\xAC\xCE\xC4\xBC\xFE\xC3\xBB\xD3\xD0\xB8\xC4\xB6\xAF\xA1\xA3";

// One conversion descriptor for the length of a conversion.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Iconv() { iconv_close(m_cd); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts as much of [in, in+inLeft) as it can into `out`; returns the errno
    // that stopped it, 0 when everything was converted.
    int convert(const char*& in, std::size_t& inLeft, std::string& out)
    {
        char buffer[1024];
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(m_cd, const_cast<char**>(&in), &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG)
                return errno;
        }
        return 0;
    }

private:
    iconv_t m_cd;
};

// The code point of the UTF-8 sequence at `p`.
char32_t decodeUtf8(const char* p, std::size_t left)
{
    const auto b0 = static_cast<unsigned char>(p[0]);
    int len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    if (static_cast<std::size_t>(len) > left)
        return U'\uFFFD';
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int i = 1; i < len; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(p[i]) & 0x3F);
    return cp;
}

} // namespace

UnrepresentableTextError::UnrepresentableTextError(char32_t character) : m_character(character)
{
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    m_message = std::string(kUnrepresentableHead) + code + kUnrepresentableTail;
}

namespace platform {

std::string toCodePage(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const char* in = utf8.constData();
    std::size_t inLeft = static_cast<std::size_t>(utf8.size());
    std::string out;
    out.reserve(inLeft);
    Iconv cd(kCodePage, "UTF-8");
    if (cd.convert(in, inLeft, out) != 0)
        throw UnrepresentableTextError(decodeUtf8(in, inLeft));
    return out;
}

QString fromCodePage(std::string_view bytes)
{
    const char* in = bytes.data();
    std::size_t inLeft = bytes.size();
    std::string out;
    out.reserve(inLeft * 3 / 2);
    Iconv cd("UTF-8", kCodePage);
    while (inLeft > 0) {
        if (cd.convert(in, inLeft, out) == 0)
            break;
        // A byte that starts no character of the code page: show it and go on after it.
        out += "\xEF\xBF\xBD";
        ++in;
        --inLeft;
    }
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

QString fromResourceText(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string codePageToUtf8(std::string_view bytes)
{
    return fromCodePage(bytes).toStdString();
}

} // namespace platform
