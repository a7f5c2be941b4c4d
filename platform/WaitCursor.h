// CWaitCursor: the busy cursor shown for as long as it lives.
#pragma once

// Shows the busy cursor for as long as it lives: the dialog does not respond
// while an operation runs, and the cursor says so.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    // Whether an operation shows the busy cursor now.
    static bool IsActive();

private:
    bool m_shown;
};
