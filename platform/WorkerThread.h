// CWorkerThread: one piece of work on a thread of its own, then its completion on the user-interface thread.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

class CWnd;
class QObject;

// Runs one piece of work on a thread of its own while the user-interface
// thread goes on, then its completion on the user-interface thread, from the
// event loop.
//
// The completion waits while a box of the user's is open over `owner` (a
// message box, a file dialog, the About box, a progress box) or an operation
// runs (CWaitCursor), so that what it shows never stacks on what the user is
// dealing with, and until `owner` is on the screen; it is dropped when
// `owner` no longer has a window. Stop(), or destroying the object, asks the
// work to stop through its stop token and waits for it; the completion then
// never runs.
class CWorkerThread {
public:
    CWorkerThread();
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts `work`; a work already running is stopped first. An exception
    // that escapes `work` is not passed on: the completion runs all the same.
    void Start(std::function<void(std::stop_token)> work, std::function<void()> done, CWnd* owner = nullptr);
    void Stop();
    // True from Start until the completion has run (or was dropped).
    bool IsRunning() const { return m_pending; }

private:
    void deliver();

    std::jthread m_thread;
    std::unique_ptr<QObject> m_receiver;
    std::function<void()> m_done;
    CWnd* m_owner = nullptr;
    bool m_pending = false;
};
