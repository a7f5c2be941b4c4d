/*
 * DialogWindow is the QDialog behind a CDialog. It keeps the controls with their template ids and
 * turns Qt signals and events into commands for its owner: clicks, focus changes, file drops,
 * Escape, the close button and system menu picks. Each control gets an event filter, so focus
 * changes and drags over a control reach this window first. Every decision, such as whether to
 * close, goes back to the CDialog through SendCommand, SendSysCommand or SendDropFiles.
 */
#include "platform/DialogWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "platform/ClassicLook.h"
#include "platform/CodePageText.h"
#include "platform/Dialog.h"
#include "platform/MessageMap.h"

DialogWindow::DialogWindow(CDialog& owner, QWidget* parent, Qt::WindowFlags flags, bool hasSystemMenu)
    : QDialog(parent, flags), m_owner(owner)
{
    if (hasSystemMenu) {
        // The system menu holds a single Close item, carrying the SC_CLOSE id.
        m_systemMenu = std::make_unique<CMenu>();
        // The window manager owns moving and sizing; closing is ours to offer.
        m_systemMenu->AppendMenu(MF_STRING, SC_CLOSE, "关闭(&C)\tAlt+F4");
    }
}

DialogWindow::~DialogWindow() = default;

namespace {

// The local files that a drag carries; none for text or other addresses.
std::vector<std::string> localFilesOf(const QMimeData* mime)
{
    std::vector<std::string> files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls()) {
        // Only local file URLs count; the paths are encoded into file-system bytes with
        // QFile::encodeName.
        if (url.isLocalFile())
            files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return files;
}

} // namespace

void DialogWindow::addItem(int id, QWidget* control)
{
    m_items.emplace_back(id, control);
    // The filter sees focus and drag events of each control; see eventFilter.
    control->installEventFilter(this);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // Check boxes and push buttons alike report their clicks as BN_CLICKED with the template
        // id.
        connect(button, &QAbstractButton::clicked, this, [this, id] { m_owner.SendCommand(id, BN_CLICKED); });
    }
}

QWidget* DialogWindow::item(int id) const
{
    // Several IDC_STATIC items can share an id; the first in template order is returned.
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
        // Focus goes to the first enabled control that accepts tab focus in template order; with
        // none, focus is left unchanged.
        if (control && control->focusPolicy() & Qt::TabFocus && control->isEnabled()) {
            control->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void DialogWindow::setAcceptFiles(bool accept)
{
    m_acceptFiles = accept;
    setAcceptDrops(accept);
}

int DialogWindow::idOf(QObject* control) const
{
    for (const auto& [id, item] : m_items) {
        if (item.data() == control)
            return id;
    }
    // 0 means unknown, so eventFilter sends no focus notifications for a control whose id is 0.
    return 0;
}

bool DialogWindow::takeFileDrag(QWidget* target, QDropEvent* event)
{
    if (!m_acceptFiles)
        return false;
    std::vector<std::string> files = localFilesOf(event->mimeData());
    if (files.empty())
        return false;
    // Enter and move are accepted as well, so the drag cursor shows a file can drop; only an
    // actual Drop reaches the owner.
    event->acceptProposedAction();
    if (event->type() == QEvent::Drop) {
        // The point is converted to dialog coordinates. A drop at (5,5) in an edit placed at
        // (100,40) arrives as (105,45).
        const QPoint at = target->mapTo(this, event->position().toPoint());
        m_owner.SendDropFiles(CDropFiles{CPoint{at.x(), at.y()}, std::move(files)});
    }
    return true;
}

void DialogWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!takeFileDrag(this, event))
        event->ignore();
}

void DialogWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!takeFileDrag(this, event))
        event->ignore();
}

void DialogWindow::dropEvent(QDropEvent* event)
{
    if (!takeFileDrag(this, event))
        event->ignore();
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // A context menu of the edit takes the focus only for a moment.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            const bool in = event->type() == QEvent::FocusIn;
            const int id = idOf(watched);
            // Edits send EN_ notifications, buttons send BN_ ones; other controls send none.
            if (id && qobject_cast<QLineEdit*>(watched))
                m_owner.SendCommand(id, in ? EN_SETFOCUS : EN_KILLFOCUS);
            else if (id && qobject_cast<QAbstractButton*>(watched))
                m_owner.SendCommand(id, in ? BN_SETFOCUS : BN_KILLFOCUS);
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // An edit would take a file's address as text; a file goes to the dialog.
        if (auto* control = qobject_cast<QWidget*>(watched))
            return takeFileDrag(control, static_cast<QDropEvent*>(event));
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void DialogWindow::reject()
{
    // Escape becomes an IDCANCEL click, so the message map decides. QDialog::reject is not called,
    // so the window stays open until EndDialog.
    m_owner.SendCommand(IDCANCEL, BN_CLICKED);
}

void DialogWindow::closeEvent(QCloseEvent* event)
{
    // The close button is the system command SC_CLOSE; the dialog decides.
    if (isVisible()) {
        // If the window is still visible after SC_CLOSE is handled, the dialog refused to close
        // and the close event is ignored.
        m_owner.SendSysCommand(SC_CLOSE);
        if (isVisible()) {
            event->ignore();
            return;
        }
    }
    // A window already hidden, for example by done(), closes without asking again.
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
            // The item id rides on the action, so the chosen action's id goes back as the system
            // command.
            action->setData(item.id);
        }
    }
    // The menu gets the classic style before it is shown.
    platform::applyClassicLook(menu);
    // exec blocks until the user chooses or dismisses the menu; a dismissed menu returns null and
    // sends nothing.
    if (QAction* chosen = menu.exec(event->globalPos()))
        m_owner.SendSysCommand(chosen->data().toUInt());
}
