/*
 * Exports, with C linkage so the loader finds it by name, a factory that wraps a plain C callback
 * as the panel's UrlOpener.
 */
#include "web/WebPanelModule.h"

#include <QtGlobal>

#include "web/WebPanel.h"

extern "C" Q_DECL_EXPORT QWidget* tarnCreateWebPanel(QWidget* parent, void (*openUrl)(const char* url))
{
    return new WebPanel(parent, [openUrl](const QUrl& url) {
        if (openUrl)
            openUrl(url.toString(QUrl::FullyEncoded).toUtf8().constData());
    });
}
