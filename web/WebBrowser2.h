// CWebBrowser2: the dialog's wrapper of the advertisement panel's browser control (chief header).
#pragma once

#include <string>

#include "platform/Wnd.h"

class QVariant;

// The class id under which dialog templates ask for the browser control.
inline constexpr char kWebBrowserClsid[] = "{8856F961-340A-11D0-A96B-00C04FD705A2}";

// The wrapper of the advertisement panel's browser control, bound to the
// dialog's control by DoDataExchange. Each operation is a call on the control
// by name ("setSilent(bool)", "navigate(QString)"); each does nothing when the
// window holds no control or the control has no such operation.
class CWebBrowser2 : public CWnd {
public:
    // With `silent`, the control shows no dialog boxes of its own.
    void put_Silent(bool silent);
    // Loads `url` (code-page bytes). The optional parameters are not used.
    void Navigate(const std::string& url, const QVariant* flags = nullptr, const QVariant* targetFrameName = nullptr,
                  const QVariant* postData = nullptr, const QVariant* headers = nullptr);

    // Registers the browser control (a PanelHost, which loads the engine's
    // WebPanel when it is first told to navigate) for kWebBrowserClsid, so
    // that a dialog template can create it.
    static void RegisterControl();
};
