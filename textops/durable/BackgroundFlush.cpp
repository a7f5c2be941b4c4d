// BackgroundFlush: what has been written to a work file flushed to the disk on a thread of its own meanwhile.
#include "textops/durable/BackgroundFlush.h"

#include <cerrno>
#include <chrono>

#include "textops/base/FileSystem.h"
#include "textops/durable/SignalFreeThread.h"

namespace textops {

void BackgroundFlush::request()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_ || error_ != 0)
        return; // stopped, or failed: the rewrite fails
    pending_ = true;
    if (!thread_.joinable()) {
        try {
            thread_ = signalFreeThread([this] { run(); });
        } catch (...) {
            // No thread: the final fsync flushes everything, only later.
            pending_ = false;
            stop_ = true;
        }
        return;
    }
    wake_.notify_one();
}

BackgroundFlush::~BackgroundFlush()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = false;
    }
    finish();
}

bool BackgroundFlush::waitIdle(const std::function<bool()>& stop)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (idle_.wait_for(lock, std::chrono::milliseconds(100), [this] { return !pending_ && !busy_; }))
                return true;
        }
        if (stop())
            return false;
    }
}

int BackgroundFlush::failed()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

int BackgroundFlush::finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

void BackgroundFlush::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stop_; });
        if (!pending_)
            return; // stopped, nothing asked for
        pending_ = false;
        busy_ = true;
        lock.unlock();
        int result;
        do {
            result = FileSystem::current().fdatasync(fd_);
        } while (result != 0 && errno == EINTR);
        const int error = result != 0 ? errno : 0;
        lock.lock();
        busy_ = false;
        if (error != 0 && error_ == 0)
            error_ = error;
        idle_.notify_all();
        if (error_ != 0) {
            pending_ = false;
            return; // the rewrite fails; nothing more to flush
        }
    }
}

} // namespace textops
