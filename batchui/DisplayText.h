// DisplayText: the window's texts from the engine's values: a file's text, a path, an encoding's name, a reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "batch/SkipReason.h"
#include "textops/Outcome.h"
#include "textops/encoding/Encoding.h"
#include "textops/encoding/Utf16Order.h"

// The window's texts from the engine's values: a file's text in its encoding,
// a path, an encoding's name, the reason a file was skipped or failed.
namespace batchui {

// `bytes` in encoding `enc` as text to show; bytes that are no character of
// it show as U+FFFD, one for each byte.
QString displayText(std::string_view bytes, const textops::Encoding& enc);

// A path as the file system gives it (its own encoding) as text to show; a
// name with a control character, a quote or a backslash is quoted
// (batch/QuotedName.h), so that no name shows as something else.
QString displayPath(const std::string& path);

// The encoding's name as the window shows it: "GBK" (code page 936, widened
// to GB18030 as the engine reads it), "UTF-8", or for a UTF-16 file (read
// as UTF-8, `utf16` its byte order) "UTF-16 LE" or "UTF-16 BE".
QString encodingLabel(const textops::Encoding* enc, std::optional<textops::Utf16Order> utf16 = std::nullopt);

// Why a file was left alone, in Chinese: "二进制文件", "无法读取：…".
QString skipReasonText(batch::SkipReason reason, int error);

// What a failed operation tells, in Chinese (the engine's message).
QString failureText(const textops::Outcome& outcome);

// errno's description.
QString errorText(int error);

} // namespace batchui
