#include "platform/DialogWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>

#include "platform/ClassicLook.h"
#include "platform/CodePageText.h"
#include "platform/Dialog.h"
#include "platform/MessageMap.h"

DialogWindow::DialogWindow(CDialog& owner, QWidget* parent, Qt::WindowFlags flags, bool hasSystemMenu)
    : QDialog(parent, flags), m_owner(owner)
{
    if (hasSystemMenu) {
        m_systemMenu = std::make_unique<CMenu>();
        // The window manager owns moving and sizing; closing is ours to offer.
        m_systemMenu->AppendMenu(MF_STRING, SC_CLOSE, "关闭(&C)\tAlt+F4");
    }
}

DialogWindow::~DialogWindow() = default;

void DialogWindow::addItem(int id, QWidget* control)
{
    m_items.emplace_back(id, control);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::clicked, this, [this, id] { m_owner.SendCommand(id, BN_CLICKED); });
    }
}

QWidget* DialogWindow::item(int id) const
{
    for (const auto& [itemId, control] : m_items) {
        if (itemId == id)
            return control.data();
    }
    return nullptr;
}

std::vector<std::pair<int, QWidget*>> DialogWindow::items() const
{
    std::vector<std::pair<int, QWidget*>> result;
    result.reserve(m_items.size());
    for (const auto& [id, control] : m_items)
        result.emplace_back(id, control.data());
    return result;
}

void DialogWindow::focusFirstTabStop()
{
    for (const auto& [id, control] : m_items) {
        if (control && control->focusPolicy() & Qt::TabFocus && control->isEnabled()) {
            control->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void DialogWindow::reject()
{
    m_owner.SendCommand(IDCANCEL, BN_CLICKED);
}

void DialogWindow::closeEvent(QCloseEvent* event)
{
    // The close button is the system command SC_CLOSE; the dialog decides.
    if (isVisible()) {
        m_owner.SendSysCommand(SC_CLOSE);
        if (isVisible()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_systemMenu) {
        QDialog::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    for (const MenuItem& item : m_systemMenu->Items()) {
        if (item.flags & MF_SEPARATOR) {
            menu.addSeparator();
        } else {
            QAction* action = menu.addAction(platform::fromResourceText(item.text));
            action->setData(item.id);
        }
    }
    platform::applyClassicLook(menu);
    if (QAction* chosen = menu.exec(event->globalPos()))
        m_owner.SendSysCommand(chosen->data().toUInt());
}
