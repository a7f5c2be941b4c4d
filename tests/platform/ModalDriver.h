// ModalDriver: modal windows driven from a test, each step when its window is up.
#pragma once

#include <deque>
#include <functional>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

// Drives modal windows from a test: each step waits until the window it looks
// for is up (a modal dialog, a message box, a popup menu), then acts on it.
// Steps run in order, also inside the nested event loops that they open. A
// step that finds nothing for a long while fails the test and closes the modal
// windows, so that a broken dialog cannot hang the test program.
class ModalDriver : public QObject {
public:
    using Find = std::function<QWidget*()>;
    using Act = std::function<void(QWidget*)>;

    ModalDriver();
    ~ModalDriver() override;

    ModalDriver& then(Find find, Act act);
    bool done() const { return m_steps.empty() && !m_actPending; }

    // Finders.
    static Find modalTitled(const QString& title);
    static Find messageBox();
    static Find popupMenu();

private:
    void tick();

    struct Step {
        Find find;
        Act act;
    };
    std::deque<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_waiting;
    bool m_actPending = false;
};
