/*
 * Reports a check box's state, treating any widget that is not a checkable, checked button as
 * unchecked.
 */
#include "platform/Button.h"

#include <QAbstractButton>

int CButton::GetCheck() const
{
    auto* button = qobject_cast<QAbstractButton*>(GetSafeWidget());
    return button && button->isCheckable() && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}
