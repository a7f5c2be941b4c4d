#include "platform/ClassicLook.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace platform {

QStyle* classicStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("Windows"));
        // The style is built into Qt Widgets; should it ever be missing, the
        // application's own style stands in.
        if (!style)
            return QApplication::style();
        style->setParent(qApp);
    }
    return style;
}

void applyClassicLook(QWidget& root)
{
    QStyle* style = classicStyle();
    root.setStyle(style);
    root.setPalette(style->standardPalette());
    for (QWidget* child : root.findChildren<QWidget*>())
        child->setStyle(style);
}

} // namespace platform
