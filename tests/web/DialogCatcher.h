// DialogCatcher: every dialog window that shows up while it exists, recorded and closed.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QWidget;

// Watches for dialogs while it exists: every dialog window that shows up,
// other than those it is told to allow, is recorded (class and title) and
// closed at once, so that a dialog shown by a page can neither go unnoticed
// nor hang the test in its event loop.
class DialogCatcher : public QObject {
public:
    DialogCatcher();

    void allow(QWidget* window) { m_allowed << window; }
    QStringList caught() const { return m_caught; }

private:
    void look();

    QTimer m_timer;
    QList<QPointer<QWidget>> m_allowed;
    QStringList m_caught;
};
