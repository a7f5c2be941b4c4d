// CodePageText: texts converted between Qt's UTF-16 and the engine's code page, here and only here.
#pragma once

#include <string>
#include <string_view>

#include <QString>

// Texts cross between Qt (UTF-16) and the engine here, and only here: the
// engine's texts are in the tool's own code page, 936 widened to GB18030, so
// that every character can be typed (one outside GBK takes its GB18030 form).
namespace platform {

// The code-page bytes of `text`. Throws UnrepresentableTextError for the first
// character that the code page cannot hold; nothing is ever replaced by '?'.
std::string toCodePage(const QString& text);

// The text of code-page bytes. Bytes that are no character of the code page
// (they can only come from a file or the network) show as U+FFFD.
QString fromCodePage(std::string_view bytes);

// Texts of the program's own resources (templates, menus) are UTF-8.
QString fromResourceText(std::string_view utf8);
// The UTF-8 text of code-page bytes, for building a resource text at run time.
std::string codePageToUtf8(std::string_view bytes);

} // namespace platform
