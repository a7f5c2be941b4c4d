/*
 * Forwards the dialog wrapper's operations to the control by name through Qt's meta-object system,
 * so the wrapper needs no type of the control. RegisterControl makes the template's class id
 * create a PanelHost.
 */
#include "web/WebBrowser2.h"

#include <QMetaObject>
#include <QString>
#include <QWidget>

#include "platform/CodePageText.h"
#include "platform/ControlFactory.h"
#include "web/PanelHost.h"

namespace {

// Calls the control's operation `signature` when it has one.
template <class... Args>
void callControl(QWidget* control, const char* name, const char* signature, Args... args)
{
    // Looking up the signature first turns a control without the operation, or no control at all,
    // into a quiet no-op.
    if (!control || control->metaObject()->indexOfMethod(signature) < 0)
        return;
    // DirectConnection runs the operation at once, before this call returns.
    QMetaObject::invokeMethod(control, name, Qt::DirectConnection, args...);
}

} // namespace

void CWebBrowser2::put_Silent(bool silent)
{
    callControl(GetSafeWidget(), "setSilent", "setSilent(bool)", Q_ARG(bool, silent));
}

void CWebBrowser2::Navigate(const std::string& url, const QVariant*, const QVariant*, const QVariant*, const QVariant*)
{
    callControl(GetSafeWidget(), "navigate", "navigate(QString)", Q_ARG(QString, platform::fromCodePage(url)));
}

void CWebBrowser2::RegisterControl()
{
    RegisterControlFactory(kWebBrowserClsid, [](QWidget* parent) -> QWidget* { return new PanelHost(parent); });
}
