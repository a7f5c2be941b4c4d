// CEdit: a single-line edit of a dialog.
#pragma once

#include "platform/Wnd.h"

// A single-line edit; its text is read and set through CWnd.
class CEdit : public CWnd {
};
