/*
 * Counts the live CWaitCursor objects in one process-wide counter, and shows Qt's busy cursor only
 * while an application object exists.
 */
#include "platform/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

int& activeCount()
{
    static int count = 0;
    return count;
}

} // namespace

bool CWaitCursor::IsActive()
{
    return activeCount() > 0;
}

// The count rises even without an application, so IsActive still answers; m_shown makes the
// destructor restore only a cursor it set.
CWaitCursor::CWaitCursor() : m_shown(QGuiApplication::instance() != nullptr)
{
    ++activeCount();
    if (m_shown)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor()
{
    --activeCount();
    if (m_shown && QGuiApplication::instance())
        QGuiApplication::restoreOverrideCursor();
}
