#include "WebBrowser2.h"

#include <QMetaObject>
#include <QPalette>
#include <QString>
#include <QWidget>

#include "CodePageText.h"
#include "ControlFactory.h"

namespace {

// Calls the control's operation `signature` when it has one.
template <class... Args>
void callControl(QWidget* control, const char* name, const char* signature, Args... args)
{
    if (!control || control->metaObject()->indexOfMethod(signature) < 0)
        return;
    QMetaObject::invokeMethod(control, name, Qt::DirectConnection, args...);
}

// The panel as a blank page: the place of the browser, with nothing loaded.
QWidget* createBlankPanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
    return panel;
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
    RegisterControlFactory(kWebBrowserClsid, createBlankPanel);
}
