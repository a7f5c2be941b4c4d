/*
 * Builds a DialogWindow from a DialogTemplate. Window flags come from the template styles, and
 * each template item is turned into a Qt widget. Sizes and positions are scaled from dialog units
 * with the base units of the dialog font. The classic style is applied throughout. Tab order
 * follows template order, and stacking is reversed so earlier controls lie on top. If any control
 * fails, the partly built window is discarded and null is returned.
 */
#include "platform/DialogRenderer.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "platform/ClassicLook.h"
#include "platform/CodePageText.h"
#include "platform/ControlFactory.h"
#include "platform/DialogFont.h"
#include "platform/DialogWindow.h"

namespace {

// The size at which an icon control shows its icon, whatever the template says.
constexpr int kIconSize = 32;

Qt::WindowFlags windowFlagsOf(const DialogTemplate& t)
{
    // A window with a taskbar button of its own is a top-level window, not a
    // dialog that the window manager may tuck away behind its owner.
    Qt::WindowFlags flags = (t.exStyle & WS_EX_APPWINDOW) ? Qt::Window : Qt::Dialog;
    // CustomizeWindowHint turns off the default decorations, so only the hints added below appear.
    flags |= Qt::CustomizeWindowHint;
    if (t.style & WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (t.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t.style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (t.style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

QWidget* createControl(const DialogItemTemplate& item, DialogWindow& window)
{
    const QString text = platform::fromResourceText(item.text);
    switch (item.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        // Every push button is auto-default, so it acts as default while focused; the template's
        // default button keeps the role otherwise.
        auto* button = new QPushButton(text, &window);
        // Enter presses the button that has the focus, else the default one.
        button->setAutoDefault(true);
        button->setDefault(item.kind == ControlKind::DefPushButton);
        return button;
    }
    case ControlKind::AutoCheckBox:
        return new QCheckBox(text, &window);
    case ControlKind::GroupBox: {
        auto* group = new QGroupBox(text, &window);
        // A frame drawn around controls is never in their way.
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        return group;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, &window);
        // The style bit converts to bool: an edit has a frame only with WS_BORDER.
        edit->setFrame(item.style & WS_BORDER);
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return edit;
    }
    case ControlKind::Static: {
        auto* label = new QLabel(text, &window);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Clicks pass through labels to the controls under them.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(&window);
        if (item.icon) {
            const HICON icon = AfxLoadIcon(*item.icon);
            label->setPixmap(icon->pixmap(kIconSize, kIconSize));
        }
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    }
    case ControlKind::ActiveX:
        // A null here (hosting off, no factory, factory failed) makes createDialogWindow fail.
        return CreateHostedControl(item.clsid, &window);
    }
    // Reached only for a ControlKind value outside the enum's cases.
    return nullptr;
}

} // namespace

std::unique_ptr<DialogWindow> createDialogWindow(const DialogTemplate& t, CDialog& owner, QWidget* parent)
{
    auto window = std::make_unique<DialogWindow>(owner, parent, windowFlagsOf(t), (t.style & WS_SYSMENU) != 0);
    const QFont font = platform::dialogFont(t.fontFace, t.pointSize);
    const BaseUnits units = platform::baseUnitsOf(font);
    window->setFont(font);
    window->setBaseUnits(units);
    window->setWindowTitle(platform::fromResourceText(t.caption));
    window->setModal(true);
    // The window gets the classic style and palette before any control is made, so its children
    // are built under the same look.
    QStyle* style = platform::classicStyle();
    window->setStyle(style);
    window->setPalette(style->standardPalette());

    // Client size in pixels. For example, 200 x 100 dialog units with units {6,12} gives 300 x
    // 150.
    const QSize client(platform::mulDiv(t.cx, units.cx, 4), platform::mulDiv(t.cy, units.cy, 8));
    // Only WS_THICKFRAME dialogs can be resized by the user; the rest are fixed at that size.
    if (t.style & WS_THICKFRAME)
        window->resize(client);
    else
        window->setFixedSize(client);

    QWidget* previousTabStop = nullptr;
    for (const DialogItemTemplate& item : t.items) {
        QWidget* control = createControl(item, *window);
        // Returning drops the unique_ptr, which destroys the window and every control already
        // parented to it.
        if (!control)
            return nullptr;
        // Hosted controls keep their own look; for the rest, the style is also set on sub-widgets
        // the control created for itself.
        if (item.kind != ControlKind::ActiveX) {
            control->setStyle(style);
            for (QWidget* part : control->findChildren<QWidget*>())
                part->setStyle(style);
        }
        QRect rect = platform::mapDialogRect(item.x, item.y, item.cx, item.cy, units);
        // Icons always take 32 x 32 pixels at the template position, whatever size the template
        // gives.
        if (item.kind == ControlKind::Icon)
            rect.setSize(QSize(kIconSize, kIconSize));
        control->setGeometry(rect);
        // Tab stops are chained in template order. Controls without WS_TABSTOP cannot take focus
        // at all, not even by click.
        if (item.style & WS_TABSTOP) {
            control->setFocusPolicy(Qt::StrongFocus);
            if (previousTabStop)
                QWidget::setTabOrder(previousTabStop, control);
            previousTabStop = control;
        } else {
            control->setFocusPolicy(Qt::NoFocus);
        }
        window->addItem(item.id, control);
    }
    // The first control of the template lies on top, as the controls of a
    // template overlap their group boxes.
    const auto items = window->items();
    // Raising in reverse order leaves the first item on top. Items A, B, C are raised C, B, A, so
    // A covers a group box listed after it.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        it->second->raise();
    return window;
}
