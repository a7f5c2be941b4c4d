#include "platform/WorkerThread.h"

#include <utility>

#include <QApplication>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include "platform/ExceptionReport.h"
#include "platform/WaitCursor.h"
#include "platform/Wnd.h"

namespace {

// How often a completion looks again whether the user's box has gone.
constexpr int kRetryMs = 100;

} // namespace

CWorkerThread::CWorkerThread() = default;

CWorkerThread::~CWorkerThread()
{
    Stop();
}

void CWorkerThread::Start(std::function<void(std::stop_token)> work, std::function<void()> done, CWnd* owner)
{
    Stop();
    m_done = std::move(done);
    m_owner = owner;
    m_pending = true;
    m_receiver = std::make_unique<QObject>();
    QObject* receiver = m_receiver.get();
    m_thread = std::jthread([this, receiver, work = std::move(work)](std::stop_token stop) {
        try {
            work(stop);
        } catch (...) {
            // The work's own business: it tells nobody, and the completion
            // runs with whatever the work left.
        }
        // The receiver outlives this thread: Stop() joins before it goes.
        QMetaObject::invokeMethod(receiver, [this] { deliver(); }, Qt::QueuedConnection);
    });
}

void CWorkerThread::Stop()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
    // Posted completions go with their receiver.
    m_receiver.reset();
    m_pending = false;
    m_done = nullptr;
}

void CWorkerThread::deliver()
{
    if (m_owner) {
        QWidget* widget = m_owner->GetSafeWidget();
        if (!widget) {
            m_pending = false;
            m_done = nullptr;
            return;
        }
        // Not on the screen yet, under a box of the user's, or busy with an
        // operation: later.
        QWidget* window = widget->window();
        QWidget* modal = QApplication::activeModalWidget();
        if (!window->isVisible() || (modal && modal != window) || CWaitCursor::IsActive()) {
            QTimer::singleShot(kRetryMs, m_receiver.get(), [this] { deliver(); });
            return;
        }
    }
    if (m_thread.joinable())
        m_thread.join();
    m_pending = false;
    std::function<void()> done = std::exchange(m_done, nullptr);
    if (done)
        platform::callHandler(done);
}
