/*
 * Runs batch::run on a std::thread and carries what its listener hears over to the user-interface
 * thread. Collector turns each callback into a RunEvent, and push() queues it under mutex_. At
 * most one wake is posted until deliver() empties the queue. The wake delivers at once the first
 * time; after that it waits until kDeliveryIntervalMs have passed since the last delivery.
 * Progress and the file being waited for are stored for the window to read rather than queued.
 * generation_ tags every posted call, so a call posted by a run that abandon() or a later start()
 * replaced does nothing.
 */
#include "batchui/BatchRun.h"

#include <langinfo.h>

#include <algorithm>
#include <utility>

#include <QTimer>

#include "batch/Batch.h"
#include "textops/encoding/FileEncoding.h"
#include "batch/Listener.h"
#include "batchui/HunkChanges.h"

namespace batchui {

namespace {

// Events reach the window at most this often while a run goes on.
constexpr qint64 kDeliveryIntervalMs = 40;

} // namespace

// The listener on the engine's threads: each file's event is handed on with
// the first of its dry run's changes, read out of its diff.
class BatchRun::Collector final : public batch::Listener {
public:
    explicit Collector(BatchRun& run) : run_(run) {}

    // Runs on an engine thread, so the hunks are read into the event here, at most kChangesKept
    // changes and kChangeBytesKept bytes; the user-interface thread only receives the result.
    void fileDone(const std::string& path, const textops::Outcome& outcome, const textops::FileDiff& changes) override
    {
        RunEvent e;
        e.kind = RunEvent::Kind::Done;
        e.path = path;
        e.outcome = outcome;
        // A file with no hunks, or a diff without its encoding, is handed on with no changes.
        if (!changes.hunks.empty() && changes.encoding != nullptr) {
            HunkBounds bounds;
            bounds.changes = kChangesKept;
            bounds.bytes = kChangeBytesKept;
            HunkChanges read = readHunkChanges(changes.hunks, *changes.encoding, bounds);
            e.changesEncoding = changes.encoding;
            e.changes = std::move(read.changes);
            e.changesLeftOut = read.leftOut;
        }
        run_.push(std::move(e));
    }

    void fileSkipped(const std::string& path, batch::SkipReason reason, int error) override
    {
        RunEvent e;
        e.kind = RunEvent::Kind::Skipped;
        e.path = path;
        e.reason = reason;
        e.error = error;
        run_.push(std::move(e));
    }

    void fileFailed(const std::string& path, int error, const std::string& what) override
    {
        RunEvent e;
        e.kind = RunEvent::Kind::Failed;
        e.path = path;
        e.error = error;
        e.message = what;
        run_.push(std::move(e));
    }

    void notice(const std::string& path, const std::string& message) override
    {
        RunEvent e;
        e.kind = RunEvent::Kind::Notice;
        e.path = path;
        e.message = message;
        run_.push(std::move(e));
    }

    // Not queued: only the latest count and file matter, and the window reads them when its timer
    // fires.
    void progress(std::uint64_t filesDone, const std::string& current) override { run_.progressed(filesDone, current); }

    void waitingForFile(const std::string& path) override { run_.waiting(path); }

    void finished(const batch::Summary&) override {}

private:
    BatchRun& run_;
};

BatchRun::BatchRun(QObject* parent) : QObject(parent) {}

BatchRun::~BatchRun()
{
    abandon();
}

void BatchRun::start(batch::Settings settings)
{
    // A file of ASCII bytes only takes the locale's character set, as in the
    // dialog and tarn-cli.
    settings.asciiFiles = textops::encodingForAsciiFiles(nl_langinfo(CODESET));
    // abandon() must come first: it joins any earlier thread, and clearing the shared state before
    // that would let the old thread fill it again.
    abandon();
    stop_ = false;
    filesDone_ = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.clear();
        wakePending_ = false;
        current_.clear();
        waiting_.clear();
        summary_ = batch::Summary();
        error_ = nullptr;
    }
    sinceDelivery_.invalidate();
    // This run's number; its posted calls compare it with generation_ and do nothing once another
    // run has begun or the run was abandoned.
    const unsigned generation = ++generation_;
    // The settings are moved into the lambda, so the thread works on its own copy. The
    // destructor's abandon() joins the thread before this object goes.
    thread_ = std::thread([this, settings = std::move(settings), generation] {
        Collector collector(*this);
        batch::Summary summary;
        std::exception_ptr error;
        try {
            summary = batch::run(settings, collector, &stop_);
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            summary_ = summary;
            error_ = error;
        }
        // ended() joins this very thread, so it is posted to the user-interface thread and runs
        // after the lambda has returned.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == generation_)
                    ended();
            },
            Qt::QueuedConnection);
    });
}

void BatchRun::stop()
{
    stop_ = true;
}

void BatchRun::abandon()
{
    if (!thread_.joinable())
        return;
    stop_ = true;
    thread_.join();
    ++generation_; // its end, still on its way, is not told
    std::lock_guard<std::mutex> lock(mutex_);
    // Events the abandoned run queued never reach the window.
    pending_.clear();
}

std::string BatchRun::currentFile() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
}

void BatchRun::push(RunEvent event)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The file waited for now has its outcome, so the status line stops naming it.
    if (event.path == waiting_)
        waiting_.clear();
    pending_.push_back(std::move(event));
    // A wake already posted takes this event with the rest of the queue, so one wake serves a
    // whole batch.
    if (wakePending_)
        return;
    wakePending_ = true;
    const unsigned generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != generation_)
                return;
            // The first events go out at once; later ones wait for the interval.
            const qint64 wait = sinceDelivery_.isValid() ? kDeliveryIntervalMs - sinceDelivery_.elapsed() : 0;
            if (wait > 0)
                QTimer::singleShot(wait, this, [this, generation] {
                    if (generation == generation_)
                        deliver();
                });
            else
                deliver();
        },
        Qt::QueuedConnection);
}

void BatchRun::progressed(std::uint64_t filesDone, const std::string& current)
{
    // Takes the larger of the stored and the reported counts, so a report of 12 that comes after
    // one of 14 leaves 14.
    filesDone_.store(std::max(filesDone_.load(std::memory_order_relaxed), filesDone), std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = current;
}

void BatchRun::waiting(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_ = path;
}

std::string BatchRun::waitingFile() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
}

void BatchRun::deliver()
{
    std::vector<RunEvent> events;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events.swap(pending_);
        // Cleared under the lock together with the swap, so a push after this point posts a new
        // wake for its event.
        wakePending_ = false;
    }
    // The interval counts from here, even when nothing was queued.
    sinceDelivery_.start();
    if (!events.empty())
        emit eventsArrived(events);
}

void BatchRun::ended()
{
    // The thread has finished its work before it posts this call, so the join only reaps it.
    thread_.join();
    // Events still queued go out before finished(), so the window has every outcome when it hears
    // of the end.
    deliver();
    batch::Summary summary;
    QString error;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        summary = summary_;
        if (error_) {
            try {
                // The exception is rethrown only to read its message; anything not derived from
                // std::exception shows as "?".
                std::rethrow_exception(error_);
            } catch (const std::exception& e) {
                error = QString::fromLocal8Bit(e.what());
            } catch (...) {
                error = QStringLiteral("?");
            }
        }
    }
    emit finished(summary, error);
}

} // namespace batchui
