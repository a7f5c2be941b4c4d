// CDropFiles: the files dropped on a dialog, and where they were dropped.
#pragma once

#include <string>
#include <vector>

#include "platform/Point.h"

// Files dropped on a dialog that accepts them (CDialog::DragAcceptFiles).
struct CDropFiles {
    // Where they were dropped, in the dialog's client area.
    CPoint point;
    // Their paths, file-system names, in the order the source gave them;
    // only files of this computer, never other addresses.
    std::vector<std::string> files;
};
