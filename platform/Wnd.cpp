/*
 * Binds a CWnd to a Qt widget without owning it and reads or writes its text by the widget's kind:
 * the title of a top-level window, the text of a line edit, button or label, the title of a group
 * box, and the window title otherwise. The text then becomes code-page bytes or file-name bytes,
 * both cut at the first NUL.
 */
#include "platform/Wnd.h"

#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>

#include "platform/CodePageText.h"

CWnd::~CWnd() = default;

void CWnd::Attach(QWidget* widget)
{
    // QPointer turns null by itself when Qt destroys the widget, so every method afterwards does
    // nothing.
    m_widget = widget;
}

void CWnd::Detach()
{
    m_widget = nullptr;
}

QString CWnd::windowText() const
{
    QWidget* w = m_widget.data();
    if (!w)
        return {};
    // The window check comes first: a top-level widget of any kind shows its title bar's text.
    if (w->isWindow())
        return w->windowTitle();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(w))
        return group->title();
    // Any other kind of child widget falls back to its window title.
    return w->windowTitle();
}

void CWnd::setWindowText(const QString& text)
{
    QWidget* w = m_widget.data();
    if (!w)
        return;
    if (w->isWindow())
        w->setWindowTitle(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(text);
    else
        w->setWindowTitle(text);
}

namespace {

// A window text ends at its first NUL, as a C string does.
QString upToNul(QString text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

} // namespace

void CWnd::GetWindowText(std::string& text) const
{
    // The conversion throws when a character has no code-page form, so a caller reading input can
    // refuse it.
    text = platform::toCodePage(upToNul(windowText()));
}

void CWnd::GetWindowTextAsFileName(std::string& path) const
{
    // encodeName yields the file system's own bytes, so no character is refused here.
    path = QFile::encodeName(upToNul(windowText())).toStdString();
}

void CWnd::SetWindowTextFromFileName(const std::string& path)
{
    setWindowText(QFile::decodeName(QByteArray::fromStdString(path)));
}

void CWnd::SetIcon(HICON icon, bool bigIcon)
{
    (bigIcon ? m_bigIcon : m_smallIcon) = icon;
    // The icon is stored before the widget check, even with no widget bound.
    QWidget* w = m_widget.data();
    if (!w)
        return;
    // Qt keeps one icon per window and picks the size it needs from it.
    const HICON& shown = m_bigIcon ? m_bigIcon : m_smallIcon;
    w->setWindowIcon(shown ? *shown : QIcon());
}
