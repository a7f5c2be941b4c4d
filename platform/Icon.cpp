/*
 * Builds one shared QIcon that holds both XPM images, so Qt picks whichever size it needs.
 */
#include "platform/Icon.h"

#include <QIcon>
#include <QPixmap>

HICON AfxLoadIcon(const IconImages& images)
{
    auto icon = std::make_shared<QIcon>();
    icon->addPixmap(QPixmap(images.xpm32));
    icon->addPixmap(QPixmap(images.xpm16));
    return icon;
}
