// CArrowCursor: the arrow shown over any busy cursor for as long as it lives.
#pragma once

#include <QGuiApplication>

// Shows the arrow for as long as it lives, over any busy cursor: a box that
// waits for the user inside an operation that shows the busy cursor.
class CArrowCursor {
public:
    CArrowCursor() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~CArrowCursor() { QGuiApplication::restoreOverrideCursor(); }
    CArrowCursor(const CArrowCursor&) = delete;
    CArrowCursor& operator=(const CArrowCursor&) = delete;
};
