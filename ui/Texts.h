#pragma once

// The closing messages of the dialog's operations, in code-page 936 bytes.
namespace texts {

// " 处被替换." after the number of replacements.
inline constexpr const char kReplacedSuffix[] = " \xB4\xA6\xB1\xBB\xCC\xE6\xBB\xBB.";
// 没有找到字符串
inline constexpr const char kNotFound[] = "\xC3\xBB\xD3\xD0\xD5\xD2\xB5\xBD\xD7\xD6\xB7\xFB\xB4\xAE";
// 追加完成
inline constexpr const char kAppended[] = "\xD7\xB7\xBC\xD3\xCD\xEA\xB3\xC9";
// 没有追加.
inline constexpr const char kNotAppended[] = "\xC3\xBB\xD3\xD0\xD7\xB7\xBC\xD3.";

} // namespace texts
