#include "platform/ProgressBox.h"

#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include "platform/AppName.h"
#include "platform/ArrowCursor.h"
#include "platform/Dialog.h"
#include "platform/ProgressWindow.h"

namespace {

// How often the box shows the latest figures.
constexpr int kRefreshMs = 100;

std::mutex& hookMutex()
{
    static std::mutex m;
    return m;
}

CProgressBox::StepHook& stepHook()
{
    static CProgressBox::StepHook hook;
    return hook;
}

} // namespace

CProgressBox::StepHook CProgressBox::SetStepHook(StepHook hook)
{
    std::lock_guard lock(hookMutex());
    return std::exchange(stepHook(), std::move(hook));
}

CProgressBox::CProgressBox(std::string fileName, CWnd* owner) : m_fileName(std::move(fileName)), m_pOwner(owner) {}

CProgressBox::~CProgressBox() = default;

namespace {

void callStepHook(CProgressBox::Stage stage, std::uint64_t done, std::uint64_t total)
{
    CProgressBox::StepHook hook;
    {
        std::lock_guard lock(hookMutex());
        hook = stepHook();
    }
    if (hook)
        hook(stage, done, total);
}

} // namespace

void CProgressBox::SetProgress(std::uint64_t done, std::uint64_t total)
{
    callStepHook(m_stage.load(), done, total);
    m_total.store(total);
    m_done.store(done);
    m_waiting.store(false);
}

void CProgressBox::SetStage(Stage stage)
{
    callStepHook(stage, 0, 0);
    // The figures first: the box, which reads the stage first, never shows
    // the new stage with the last one's figures.
    m_total.store(0);
    m_done.store(0);
    m_waiting.store(false);
    m_stage.store(stage);
}

void CProgressBox::Run(const std::function<void()>& work)
{
    m_shown = false;
    m_cancel.store(false);
    m_done.store(0);
    m_total.store(0);
    m_waiting.store(false);
    m_stage.store(Stage::Reading);

    // The worker's end reaches this thread as a posted call, which wakes
    // whichever loop below is waiting.
    QObject context;
    QEventLoop loop;
    bool finished = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&context, [&] {
            finished = true;
            loop.quit();
        }, Qt::QueuedConnection);
    });

    // First only what keeps the windows painted: input waits for the box.
    bool late = false;
    QTimer delay;
    delay.setSingleShot(true);
    // A coarse timer (Qt's default) may fire up to 5% early: the box would
    // come before its delay.
    delay.setTimerType(Qt::PreciseTimer);
    QObject::connect(&delay, &QTimer::timeout, &context, [&] { late = true; });
    delay.start(kShowDelay);
    while (!finished && !late)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);

    if (!finished) {
        QWidget* owner = m_pOwner ? m_pOwner->GetSafeWidget() : nullptr;
        if (!owner && CDialog::GetActiveDialog())
            owner = CDialog::GetActiveDialog()->GetSafeWidget();
        ProgressWindow window(owner, QFile::decodeName(QByteArray::fromStdString(m_fileName)), [&] {
            m_cancel.store(true);
            window.showStopping();
        });
        window.setWindowTitle(QFile::decodeName(QByteArray::fromStdString(AfxGetAppName())));
        QTimer refresh;
        const auto show = [&] {
            if (m_cancel.load())
                return;
            if (m_waiting.load())
                window.showWaiting();
            else {
                // The stage before its figures (SetStage).
                const Stage stage = m_stage.load();
                window.showProgress(stage, m_done.load(), m_total.load());
            }
        };
        QObject::connect(&refresh, &QTimer::timeout, &window, show);
        show();
        refresh.start(kRefreshMs);
        CArrowCursor arrow;
        window.show();
        m_shown = true;
        loop.exec();
        window.hide();
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
