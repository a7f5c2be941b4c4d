// BackgroundFlush: what has been written to a work file flushed to the disk on a thread of its own meanwhile.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace textops {

// Flushes what has been written to a file to the disk (fdatasync) on a
// thread of its own while the writer goes on writing. Flushing costs the disk
// about as much as the bytes it takes, wherever it happens: done meanwhile,
// it leaves the final fsync little to wait for. It only adds to what is on the
// disk early; it takes the place of no flush that a promise rests on.
//
// The thread starts with the first request (a small file never needs one)
// and takes no signals: they stay with the thread that started it. A flush
// that fails is remembered: Linux tells a failed flush once, so a later fsync
// of the same file may well succeed although bytes were lost.
class BackgroundFlush {
public:
    explicit BackgroundFlush(int fd) : fd_(fd) {}
    // Drops a flush asked for and not yet begun, and waits for one under way.
    ~BackgroundFlush();
    BackgroundFlush(const BackgroundFlush&) = delete;
    BackgroundFlush& operator=(const BackgroundFlush&) = delete;

    // Asks for everything written so far to be flushed, and returns at once.
    // A request that has not been taken up yet covers this one too.
    void request();

    // The errno of the first flush that failed, or 0.
    int failed();

    // Waits until no flush is asked for or under way, asking `stop` every
    // tenth of a second meanwhile; false as soon as it says to stop (the
    // flushes then go on, or are dropped by the destructor).
    bool waitIdle(const std::function<bool()>& stop);

    // Waits for the flushes asked for and stops the thread; returns failed().
    int finish();

private:
    void run();

    int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool pending_ = false;
    bool busy_ = false; // a flush is under way
    bool stop_ = false;
    int error_ = 0;
    std::thread thread_;
};

} // namespace textops
