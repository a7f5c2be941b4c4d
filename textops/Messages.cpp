// Messages: every text the dialog and tarn-cli show for an operation, in code-page-936 bytes.
#include "textops/Messages.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "textops/MbText.h"

namespace textops::messages {

// Empty text, as for None and Cancelled, means there is nothing to show. Most other failures map
// to one fixed text each, and three of them splice the encoding's iconv name between a head and a
// tail.
std::string failureText(Failure failure, const Outcome& outcome)
{
    // Empty when the failure came before the encoding was known; the spliced texts then carry no
    // name.
    const std::string encoding = outcome.encoding != nullptr ? outcome.encoding->iconvName() : "";
    switch (failure) {
    case Failure::None:
    case Failure::Cancelled:
        return {};
    case Failure::CannotOpen:
        return kUnableToOpen;
    case Failure::Utf16File:
        return kUtf16File;
    case Failure::Utf16Malformed:
        return kUtf16Malformed;
    case Failure::InvalidCharacter:
        return kImproperArgument;
    case Failure::OutOfMemory:
        return kOutOfMemory;
    case Failure::NeverEnds:
        return kNeverEnds;
    case Failure::WorkFile:
        return kWorkFileFailed;
    case Failure::TempFolder:
        return kTempFolderFailed;
    case Failure::Read:
        return kReadFailed;
    case Failure::Commit:
        return kReplaceFailed;
    case Failure::NotWritable:
        return kNotWritable;
    case Failure::AppendOpen:
        return kAppendOpenFailed;
    case Failure::AppendWrite:
        return kAppendFailed;
    case Failure::EncodingContradiction:
        return kEncodingContradiction;
    case Failure::NotValidInEncoding:
        return kNotValidHead + encoding + kNotValidTail;
    case Failure::TextNotRepresentable: {
        // The format is "U+" and at least four upper-case hex digits, zero-padded: 0x4E2D gives
        // "U+4E2D" and 0x1F600 gives "U+1F600". Even 0xFFFFFFFF needs only 10 characters plus the
        // NUL.
        char code[16];
        std::snprintf(code, sizeof code, "U+%04lX", static_cast<unsigned long>(outcome.character));
        return kTextNotRepresentableHead + encoding + kTextNotRepresentableMiddle + code + kTextNotRepresentableTail;
    }
    case Failure::TextInvalid:
        return kTextInvalidHead + encoding + kTextInvalidTail;
    case Failure::AppendUndo:
        return kAppendUndoFailed;
    case Failure::Backup:
        return kBackupFailed;
    case Failure::Changed:
        return kChanged;
    case Failure::Locked:
        return kLocked;
    case Failure::WorkFileReplaced:
        return kWorkFileReplaced;
    case Failure::TooManyOpenFiles:
        // An ENFILE errno selects the system-wide wording, and any other errno (EMFILE, as
        // outcomeOf maps it) selects the per-process one.
        return outcome.error == ENFILE ? kTooManyOpenFilesInSystem : kTooManyOpenFiles;
    case Failure::RegexLimit:
        return kRegexLimit;
    case Failure::WholeFileTooLarge:
        return kWholeFileTooLarge;
    case Failure::Stale:
        return kStale;
    }
    // Reached only for a value that no case above names.
    return {};
}

std::string replaceClosingText(const Outcome& outcome)
{
    // Any outcome that is not done, failed ones included, gets kNotFound. A done outcome gives the
    // count in digits and then the suffix, so 3 gives "3" followed by kReplacedSuffix.
    if (outcome.done())
        return decimal(static_cast<std::uint64_t>(outcome.count)) + kReplacedSuffix;
    return kNotFound;
}

std::string appendClosingText(const Outcome& outcome)
{
    // Only a done outcome gets kAppended; NotDone and Failed both get kNotAppended.
    return outcome.done() ? kAppended : kNotAppended;
}

// Errno values that file work commonly meets get a fixed code-page phrase. Any other value falls
// to the generic text built after the switch.
std::string systemErrorText(int error)
{
    switch (error) {
    case ENOENT:
        return "\xC3\xBB\xD3\xD0\xD5\xE2\xB8\xF6\xCE\xC4\xBC\xFE\xBB\xF2\xCE\xC4\xBC\xFE\xBC\xD0"; // 没有这个文件或文件夹
    case EACCES:
        return "\xC3\xBB\xD3\xD0\xC8\xA8\xCF\xDE"; // 没有权限
    case EPERM:
        return "\xB2\xBB\xD4\xCA\xD0\xED\xD5\xE2\xD1\xF9\xB2\xD9\xD7\xF7"; // 不允许这样操作
    case EMFILE:
        return "\xB4\xF2\xBF\xAA\xB5\xC4\xCE\xC4\xBC\xFE\xCC\xAB\xB6\xE0\xA3\xA8\xB1\xBE\xB3\xCC\xD0\xF2\xD2\xD1\xB4\xEF\xB5\xBD\xBF\xC9\xCD\xAC\xCA\xB1\xB4\xF2\xBF\xAA\xB5\xC4\xCE\xC4\xBC\xFE\xCA\xFD\xC9\xCF\xCF\xDE\xA3\xACulimit -n\xA3\xA9"; // 打开的文件太多（本程序已达到可同时打开的文件数上限，ulimit -n）
    case ENFILE:
        return "\xB4\xF2\xBF\xAA\xB5\xC4\xCE\xC4\xBC\xFE\xCC\xAB\xB6\xE0\xA3\xA8\xD5\xFB\xB8\xF6\xCF\xB5\xCD\xB3\xD2\xD1\xB4\xEF\xB5\xBD\xBF\xC9\xCD\xAC\xCA\xB1\xB4\xF2\xBF\xAA\xB5\xC4\xCE\xC4\xBC\xFE\xCA\xFD\xC9\xCF\xCF\xDE\xA3\xA9"; // 打开的文件太多（整个系统已达到可同时打开的文件数上限）
    case ENOSPC:
        return "\xB4\xC5\xC5\xCC\xD2\xD1\xC2\xFA"; // 磁盘已满
    case EDQUOT:
        return "\xB3\xAC\xB3\xF6\xC1\xCB\xB4\xC5\xC5\xCC\xC5\xE4\xB6\xEE"; // 超出了磁盘配额
    case EROFS:
        return "\xCE\xC4\xBC\xFE\xCF\xB5\xCD\xB3\xCA\xC7\xD6\xBB\xB6\xC1\xB5\xC4"; // 文件系统是只读的
    case EIO:
        return "\xB6\xC1\xD0\xB4\xB4\xC5\xC5\xCC\xCA\xB1\xB3\xF6\xB4\xED"; // 读写磁盘时出错
    case ENOTDIR:
        return "\xC2\xB7\xBE\xB6\xD6\xD0\xD3\xD0\xD2\xBB\xB2\xBF\xB7\xD6\xB2\xBB\xCA\xC7\xCE\xC4\xBC\xFE\xBC\xD0"; // 路径中有一部分不是文件夹
    case EISDIR:
        return "\xD5\xE2\xCA\xC7\xD2\xBB\xB8\xF6\xCE\xC4\xBC\xFE\xBC\xD0"; // 这是一个文件夹
    case ELOOP:
        return "\xB7\xFB\xBA\xC5\xC1\xB4\xBD\xD3\xB5\xC4\xB2\xE3\xCA\xFD\xCC\xAB\xB6\xE0\xA3\xA8\xBB\xF2\xB2\xBB\xC4\xDC\xBE\xAD\xD3\xC9\xB7\xFB\xBA\xC5\xC1\xB4\xBD\xD3\xB4\xF2\xBF\xAA\xA3\xA9"; // 符号链接的层数太多（或不能经由符号链接打开）
    case ENAMETOOLONG:
        return "\xCE\xC4\xBC\xFE\xC3\xFB\xCC\xAB\xB3\xA4"; // 文件名太长
    case ENOMEM:
        return "\xC4\xDA\xB4\xE6\xB2\xBB\xD7\xE3"; // 内存不足
    case EBUSY:
        return "\xC9\xE8\xB1\xB8\xBB\xF2\xD7\xCA\xD4\xB4\xD5\xFD\xC3\xA6"; // 设备或资源正忙
    case ETXTBSY:
        return "\xCE\xC4\xBC\xFE\xD5\xFD\xB1\xBB\xD6\xB4\xD0\xD0\xA3\xAC\xB2\xBB\xC4\xDC\xD0\xB4\xC8\xEB"; // 文件正被执行，不能写入
    case EEXIST:
        return "\xCE\xC4\xBC\xFE\xD2\xD1\xBE\xAD\xB4\xE6\xD4\xDA"; // 文件已经存在
    case EXDEV:
        return "\xB2\xBB\xC4\xDC\xBF\xE7\xCE\xC4\xBC\xFE\xCF\xB5\xCD\xB3\xB2\xD9\xD7\xF7"; // 不能跨文件系统操作
    case EINVAL:
        return "\xB2\xCE\xCA\xFD\xCE\xDE\xD0\xA7"; // 参数无效
    case EFBIG:
        return "\xCE\xC4\xBC\xFE\xCC\xAB\xB4\xF3\xA3\xA8\xBB\xF2\xB3\xAC\xB9\xFD\xC1\xCB ulimit -f \xB5\xC4\xCF\xDE\xD6\xC6\xA3\xA9"; // 文件太大（或超过了 ulimit -f 的限制）
    case ESTALE:
        return "\xCD\xF8\xC2\xE7\xCE\xC4\xBC\xFE\xB5\xC4\xBE\xE4\xB1\xFA\xD2\xD1\xCA\xA7\xD0\xA7"; // 网络文件的句柄已失效
    case EAGAIN:
        return "\xD7\xCA\xD4\xB4\xD4\xDD\xCA\xB1\xB2\xBB\xBF\xC9\xD3\xC3"; // 资源暂时不可用
    case EINTR:
        return "\xB2\xD9\xD7\xF7\xB1\xBB\xD0\xC5\xBA\xC5\xD6\xD0\xB6\xCF"; // 操作被信号中断
    case ENXIO:
        return "\xC3\xBB\xD3\xD0\xD5\xE2\xB8\xF6\xC9\xE8\xB1\xB8\xBB\xF2\xB5\xD8\xD6\xB7"; // 没有这个设备或地址
    case ENODEV:
        return "\xC3\xBB\xD3\xD0\xD5\xE2\xB8\xF6\xC9\xE8\xB1\xB8"; // 没有这个设备
    case EOPNOTSUPP:
        return "\xCE\xC4\xBC\xFE\xCF\xB5\xCD\xB3\xB2\xBB\xD6\xA7\xB3\xD6\xD5\xE2\xB8\xF6\xB2\xD9\xD7\xF7"; // 文件系统不支持这个操作
    case ETIMEDOUT:
        return "\xB2\xD9\xD7\xF7\xB3\xAC\xCA\xB1"; // 操作超时
    case ENOTEMPTY:
        return "\xCE\xC4\xBC\xFE\xBC\xD0\xB2\xBB\xCA\xC7\xBF\xD5\xB5\xC4"; // 文件夹不是空的
    default:
        break;
    }
    // "系统错误 N" and the system's own words in brackets, in English whatever
    // the locale: they go into code-page text, where strerror()'s words in
    // the locale's character set would not read.
    const char* desc = ::strerrordesc_np(error);
    // A number with no description, such as 9999, gives the prefix, "9999" and "?" inside the
    // brackets.
    return std::string("\xCF\xB5\xCD\xB3\xB4\xED\xCE\xF3 ") + std::to_string(error) + "\xA3\xA8" + (desc != nullptr ? desc : "?") + "\xA3\xA9";
}

} // namespace textops::messages
