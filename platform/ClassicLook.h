// ClassicLook: Qt's built-in "Windows" style, the classic look of the dialogs, given to a window with its palette.
#pragma once

class QStyle;
class QWidget;

namespace platform {

// Qt's built-in "Windows" style: the classic, unthemed look of these dialogs.
// One instance for the process, owned by the application object.
QStyle* classicStyle();

// Gives `root` and every widget inside it the classic style and its palette.
void applyClassicLook(QWidget& root);

} // namespace platform
