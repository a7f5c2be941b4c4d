// OrderedDelivery: what the files handled at once bring, delivered whole and in the order the files were found.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace batch {

// Delivers what many files handled at once bring, in the order the files
// were found: each file's piece is numbered, held back until every earlier
// one is delivered, and then delivered whole, so that two files' events
// never mix. Only one thread delivers at a time. The numbers between the
// oldest not yet delivered and the newest handed out are bounded, which
// bounds the memory held back.
class OrderedDelivery {
public:
    // What one file's handling brings.
    struct Piece {
        // Run first, without holding the others back (a file's rename made
        // durable before it is reported).
        std::function<void()> before;
        // Tells the file's events.
        std::function<void()> deliver;
        // Its effect on the summary, applied in order under the lock.
        std::function<void()> tally;
    };

    // `window`: how many numbers may be handed out ahead of the oldest not yet delivered.
    explicit OrderedDelivery(std::uint64_t window) : window_(window) {}

    // The next number, once there is room for it in the window (waits).
    std::uint64_t take();

    // The piece of number `n`, delivered when its turn comes (maybe at once,
    // on this thread, with the ones after it that are ready).
    void finish(std::uint64_t n, Piece piece);

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    const std::uint64_t window_;
    std::uint64_t nextTaken_ = 0;
    std::uint64_t nextOut_ = 0;
    std::map<std::uint64_t, Piece> waiting_;
    bool delivering_ = false; // a thread delivers the pieces whose turn has come
};

} // namespace batch
