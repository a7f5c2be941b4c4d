/*
 * Converts text between Qt's UTF-16 and the engine's GB18030 bytes, always going through UTF-8. It
 * also builds the message of UnrepresentableTextError. Conversion to the code page fails loudly
 * with the first offending character. Conversion from it never fails: bad bytes become U+FFFD.
 */
#include "platform/CodePageText.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/UnrepresentableTextError.h"
#include "textops/encoding/CodePage.h"
#include "textops/encoding/ShownText.h"

namespace {

// 输入的文字中有简体中文代码页 (GBK) 不能表示的字符 U+XXXX，操作没有执行，文件没有改动。
constexpr const char kUnrepresentableHead[] =
    "\xCA\xE4\xC8\xEB\xB5\xC4\xCE\xC4\xD7\xD6\xD6\xD0\xD3\xD0\xBC\xF2\xCC\xE5\xD6\xD0\xCE\xC4\xB4\xFA\xC2\xEB\xD2\xB3"
    " (GBK) "
    "\xB2\xBB\xC4\xDC\xB1\xED\xCA\xBE\xB5\xC4\xD7\xD6\xB7\xFB ";
constexpr const char kUnrepresentableTail[] =
    "\xA3\xAC\xB2\xD9\xD7\xF7\xC3\xBB\xD3\xD0\xD6\xB4\xD0\xD0\xA3\xAC\xCE\xC4\xBC\xFE\xC3\xBB\xD3\xD0\xB8\xC4\xB6\xAF\xA1\xA3";

} // namespace

// The message is the head text, the code point, then the tail text. For example, 0x4E00 formats as
// "U+4E00" and 0x1F600 as "U+1F600": %04X pads to at least four digits, and the 16-byte buffer
// holds any 32-bit value.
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
    try {
        // Qt has no GB18030 encoder here, so the text goes through UTF-8 into the engine's
        // converter.
        return textops::CodePage::gb18030().fromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    } catch (const textops::TextConversionError& e) {
        // A conversion error that names no character (0) is reported as U+FFFD, so the message
        // always shows a code point.
        throw UnrepresentableTextError(e.character() != 0 ? e.character() : U'\uFFFD');
    }
}

// Decoding never throws; every invalid byte sequence is replaced by the UTF-8 form of U+FFFD.
QString fromCodePage(std::string_view bytes)
{
    // Bytes that are no character of the code page are shown as U+FFFD.
    const std::string out = textops::shownUtf8(bytes, textops::CodePage::gb18030(), "\xEF\xBF\xBD");
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

QString fromResourceText(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string codePageToUtf8(std::string_view bytes)
{
    // The round trip through QString means invalid bytes come out as the UTF-8 bytes of U+FFFD.
    return fromCodePage(bytes).toStdString();
}

} // namespace platform
