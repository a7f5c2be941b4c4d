// CButton: a push button or check box of a dialog.
#pragma once

#include "platform/Wnd.h"

enum { BST_UNCHECKED = 0, BST_CHECKED = 1 };

// A push button or check box.
class CButton : public CWnd {
public:
    // BST_CHECKED when the box is ticked, else BST_UNCHECKED.
    int GetCheck() const;
};
