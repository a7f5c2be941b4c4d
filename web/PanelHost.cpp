#include "web/PanelHost.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMetaObject>
#include <QPalette>
#include <QVBoxLayout>

#include "platform/Shell.h"
#include "web/WebPanelModule.h"

namespace {

// The engine's entry, loaded once for the process: beside the program (the
// build tree), where the installation puts it, or by its name alone.
CreateWebPanelFunction engineEntry()
{
    static bool tried = false;
    static CreateWebPanelFunction entry = nullptr;
    if (tried)
        return entry;
    tried = true;

    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString name = QString::fromLatin1(kWebLibraryName);
    const QStringList candidates{
        programDir.filePath(name),
        programDir.filePath(QStringLiteral(TARN_WEB_LIBRARY_DIR "/") + name),
        name,
    };
    QStringList errors;
    for (const QString& candidate : candidates) {
        QLibrary library(candidate);
        // The library stays loaded for the rest of the process: QLibrary unloads only when told.
        if (library.load()) {
            entry = reinterpret_cast<CreateWebPanelFunction>(library.resolve(kCreateWebPanelEntry));
            if (entry)
                break;
        }
        errors << library.errorString();
    }
    if (!entry)
        std::fprintf(stderr, "tarn: the web panel stays empty: its browser engine cannot be loaded (%s)\n",
                     qPrintable(errors.join(QStringLiteral("; "))));
    return entry;
}

} // namespace

PanelHost::PanelHost(QWidget* parent) : QWidget(parent)
{
    // White, as an empty browser page, until the engine paints.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void PanelHost::setSilent(bool silent)
{
    m_silent = silent;
    if (m_panel)
        QMetaObject::invokeMethod(m_panel, "setSilent", Qt::DirectConnection, Q_ARG(bool, silent));
}

void PanelHost::navigate(const QString& url)
{
    if (m_panel) {
        QMetaObject::invokeMethod(m_panel, "navigate", Qt::DirectConnection, Q_ARG(QString, url));
        return;
    }
    m_lazyStart.hold(url);
}

void PanelHost::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    m_lazyStart.painted();
}

void PanelHost::start()
{
    const CreateWebPanelFunction create = engineEntry();
    if (!create)
        return;
    m_panel = create(this, [](const char* url) { ShellOpenUrl(url); });
    if (!m_panel)
        return;
    m_panel->setFocusPolicy(focusPolicy());
    layout()->addWidget(m_panel);
    setFocusProxy(m_panel);
    m_panel->show();
    setSilent(m_silent);
    navigate(m_lazyStart.take());
}
