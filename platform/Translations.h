// UseChineseTranslations(): Qt's own texts (the buttons of message boxes, the file dialog) in Simplified Chinese.
#pragma once

#include <string>

namespace platform {

// Qt's own texts (the buttons of message boxes, the file dialog) in
// Simplified Chinese, whatever the user's locale, to match the dialogs'
// own texts; dates and numbers in the file dialog follow. Call once the
// application object exists. Returns false, with the reason in `why`, when
// Qt's translations are not installed: Qt's texts then stay in English.
bool UseChineseTranslations(std::string& why);

} // namespace platform
