// BatchRun: the many-file engine run on a thread of its own for the window, what it hears handed over in batches.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "batch/Settings.h"
#include "batch/Summary.h"
#include "batchui/RunEvent.h"

namespace batchui {

// Runs the many-file engine (batch/Batch.h) on a thread of its own and hands
// what it hears to the user-interface thread in batches: eventsArrived() at
// most every few tens of milliseconds, so that a tree of many thousand files
// never floods the window with one update a file, and the first file still
// shows at once. Progress (files done, the current file) is read when the
// window wants it. Lives on the user-interface thread; one run at a time.
class BatchRun : public QObject {
    Q_OBJECT
public:
    // Changes kept for one file of a dry run; the rest are only counted.
    static constexpr std::size_t kChangesKept = 1000;
    static constexpr std::size_t kChangeBytesKept = 1 << 20;

    explicit BatchRun(QObject* parent = nullptr);
    // Stops a run that is still going and waits for it to end.
    ~BatchRun() override;

    void start(batch::Settings settings);
    // Asks the run to stop: no file is started after it, the one in hand is
    // left as it was (batch/Batch.h). finished() follows.
    void stop();
    // Stops the run and waits for its thread, without telling anything more.
    void abandon();
    bool running() const { return thread_.joinable(); }

    std::uint64_t filesDone() const { return filesDone_.load(std::memory_order_relaxed); }
    // The file a worker started on last.
    std::string currentFile() const;
    // The file whose turn it is while the run waits for another program to
    // let go of it (another Tarn's lock), else empty.
    std::string waitingFile() const;

signals:
    // The events since the last call, in path order.
    void eventsArrived(const std::vector<batchui::RunEvent>& events);
    // The run is over (every event delivered before); `error` tells what
    // ended it early, when something did (out of memory), else it is empty.
    void finished(const batch::Summary& summary, const QString& error);

private:
    class Collector;
    friend class Collector;

    // Called on the engine's threads.
    void push(RunEvent event);
    void progressed(std::uint64_t filesDone, const std::string& current);
    void waiting(const std::string& path);
    // On the user-interface thread.
    void deliver();
    void ended();

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> filesDone_{0};

    mutable std::mutex mutex_;
    std::vector<RunEvent> pending_;
    bool wakePending_ = false;
    std::string current_;
    std::string waiting_;
    batch::Summary summary_;
    std::exception_ptr error_;

    QElapsedTimer sinceDelivery_;
    unsigned generation_ = 0; // a run's late wakes after abandon() are ignored
};

} // namespace batchui
