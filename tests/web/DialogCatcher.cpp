/*
 * Polls the top-level widgets on a timer, records each visible dialog not allowed, and rejects it.
 */
#include "tests/web/DialogCatcher.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

DialogCatcher::DialogCatcher()
{
    // Timeouts keep arriving inside a dialog's nested modal loop, so even a modal dialog is
    // closed.
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
    m_timer.start();
}

void DialogCatcher::look()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog || !dialog->isVisible() || m_allowed.contains(QPointer<QWidget>(window)))
            continue;
        m_caught << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(dialog->metaObject()->className()), dialog->windowTitle());
        dialog->reject();
    }
}
