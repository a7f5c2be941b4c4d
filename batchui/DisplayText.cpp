/*
 * Turns the engine's values into text the window shows: a file's bytes in its encoding, a path, an
 * encoding's name, and the reason a file was skipped or failed. displayText is the core. It takes
 * UTF-8 straight through Qt and sends every other encoding through an iconv converter cached per
 * encoding name. The error and failure texts feed the engine's code-page-936 messages and the
 * system error text through displayText as GB18030.
 */
#include "batchui/DisplayText.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include <QFile>

#include "batch/QuotedName.h"
#include "textops/Messages.h"
#include "textops/encoding/CodePage.h"
#include "textops/encoding/Iconv.h"

namespace batchui {

namespace {

// One conversion to UTF-8 for each encoding met, kept for the process; used
// on the user-interface thread only.
textops::Iconv* toUtf8From(const char* name)
{
    // Keyed by the encoding's iconv name. An entry holds null when the converter could not be
    // made, so a failing name is tried only once.
    static std::map<std::string, std::unique_ptr<textops::Iconv>> converters;
    auto it = converters.find(name);
    if (it == converters.end()) {
        std::unique_ptr<textops::Iconv> cd;
        try {
            cd = std::make_unique<textops::Iconv>("UTF-8", name);
        } catch (const std::runtime_error&) {
            // No such conversion: the text shows byte by byte.
        }
        it = converters.emplace(name, std::move(cd)).first;
    }
    return it->second.get();
}

} // namespace

// When there is no converter, each byte becomes its own U+FFFD. When convert returns nonzero with
// bytes still left, only the first remaining byte is replaced and conversion resumes after it.
QString displayText(std::string_view bytes, const textops::Encoding& enc)
{
    if (enc.fastPath() == textops::Encoding::FastPath::Utf8)
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    textops::Iconv* cd = toUtf8From(enc.iconvName());
    std::string utf8;
    // A first guess at the UTF-8 size; the string grows past it as needed.
    utf8.reserve(bytes.size() * 3 / 2);
    while (!bytes.empty()) {
        if (cd == nullptr || cd->convert(bytes, utf8) != 0) {
            if (bytes.empty())
                break;
            utf8 += "\xEF\xBF\xBD"; // U+FFFD for the byte that is no character
            bytes.remove_prefix(1);
        }
    }
    return QString::fromStdString(utf8);
}

QString displayPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(batch::quotedName(path)));
}

// A known UTF-16 byte order wins over `enc`. A null `enc` without one gives an empty label.
// Encodings other than UTF-8 and code page 936 show their own display name, read as Latin-1.
QString encodingLabel(const textops::Encoding* enc, std::optional<textops::Utf16Order> utf16)
{
    if (utf16)
        return *utf16 == textops::Utf16Order::Be ? QStringLiteral("UTF-16 BE") : QStringLiteral("UTF-16 LE");
    if (enc == nullptr)
        return {};
    switch (enc->fastPath()) {
    case textops::Encoding::FastPath::Utf8:
        return QStringLiteral("UTF-8");
    case textops::Encoding::FastPath::Cp936:
        return QStringLiteral("GBK");
    default:
        return QString::fromLatin1(enc->displayName());
    }
}

QString errorText(int error)
{
    return displayText(textops::messages::systemErrorText(error), textops::CodePage::gb18030());
}

QString skipReasonText(batch::SkipReason reason, int error)
{
    // `error` is used only for Unreadable. A value outside these cases gives an empty string.
    switch (reason) {
    case batch::SkipReason::Git:
        return QStringLiteral("Git 仓库的内部文件夹");
    case batch::SkipReason::WorkFile:
        return QStringLiteral("本工具的临时文件");
    case batch::SkipReason::Backup:
        return QStringLiteral("备份文件");
    case batch::SkipReason::Hidden:
        return QStringLiteral("隐藏文件");
    case batch::SkipReason::Ignored:
        return QStringLiteral("被 .gitignore 忽略");
    case batch::SkipReason::Link:
        return QStringLiteral("符号链接");
    case batch::SkipReason::Special:
        return QStringLiteral("不是普通文件");
    case batch::SkipReason::Unreadable:
        return error != 0 ? QStringLiteral("无法读取：%1").arg(errorText(error)) : QStringLiteral("无法读取");
    case batch::SkipReason::Binary:
        return QStringLiteral("二进制文件");
    case batch::SkipReason::Utf16:
        return QStringLiteral("UTF-16 文件");
    case batch::SkipReason::SameFile:
        return QStringLiteral("同一文件已经处理过");
    }
    return {};
}

QString failureText(const textops::Outcome& outcome)
{
    // The engine's messages are code-page-936 bytes.
    const std::string text = textops::messages::failureText(outcome.failure, outcome);
    QString shown = displayText(text, textops::CodePage::gb18030());
    // The system's description is added in full-width parentheses only for a file that could not
    // be opened with a nonzero errno.
    if (outcome.failure == textops::Failure::CannotOpen && outcome.error != 0)
        shown += QStringLiteral("（%1）").arg(errorText(outcome.error));
    return shown;
}

} // namespace batchui
