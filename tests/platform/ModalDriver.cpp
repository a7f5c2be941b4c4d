#include "tests/platform/ModalDriver.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Long enough for any dialog to come up on a loaded machine; only a hang reaches it.
constexpr qint64 kGiveUpMs = 20000;

} // namespace

ModalDriver::ModalDriver()
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

ModalDriver::~ModalDriver() = default;

ModalDriver& ModalDriver::then(Find find, Act act)
{
    m_steps.push_back({std::move(find), std::move(act)});
    if (!m_timer.isActive()) {
        m_waiting.start();
        m_timer.start();
    }
    return *this;
}

void ModalDriver::tick()
{
    if (m_steps.empty()) {
        m_timer.stop();
        return;
    }
    if (m_actPending)
        return;
    if (QWidget* widget = m_steps.front().find()) {
        Act act = std::move(m_steps.front().act);
        m_steps.pop_front();
        // Qt never fires a timer again while its own slot runs, and the act may
        // open a nested event loop in which the next step must be found: the
        // act runs from the event loop, after this slot has returned.
        m_actPending = true;
        QPointer<QWidget> target(widget);
        QTimer::singleShot(0, this, [this, act = std::move(act), target] {
            m_actPending = false;
            m_waiting.start();
            if (target)
                act(target);
            else
                ADD_FAILURE() << "the window went away before the test could act on it";
        });
        return;
    }
    if (m_waiting.elapsed() > kGiveUpMs) {
        ADD_FAILURE() << "a window that the test waits for never came up";
        m_steps.clear();
        while (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    }
}

ModalDriver::Find ModalDriver::modalTitled(const QString& title)
{
    return [title]() -> QWidget* {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal->isVisible() && modal->windowTitle() == title ? modal : nullptr;
    };
}

ModalDriver::Find ModalDriver::messageBox()
{
    return []() -> QWidget* {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->isVisible() ? box : nullptr;
    };
}

ModalDriver::Find ModalDriver::popupMenu()
{
    return []() -> QWidget* {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible() ? menu : nullptr;
    };
}
