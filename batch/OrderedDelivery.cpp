#include "batch/OrderedDelivery.h"

namespace batch {

std::uint64_t OrderedDelivery::take()
{
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return nextTaken_ - nextOut_ < window_; });
    return nextTaken_++;
}

void OrderedDelivery::finish(std::uint64_t n, Piece piece)
{
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_.emplace(n, std::move(piece));
    if (delivering_)
        return; // the thread that delivers takes it when its turn comes
    delivering_ = true;
    for (auto it = waiting_.find(nextOut_); it != waiting_.end(); it = waiting_.find(nextOut_)) {
        Piece next = std::move(it->second);
        waiting_.erase(it);
        // Waiting and delivering go on without the lock, so that the other
        // threads can hand in their pieces meanwhile; only this thread
        // delivers until the pieces in turn are out.
        lock.unlock();
        if (next.before)
            next.before();
        if (next.deliver)
            next.deliver();
        lock.lock();
        if (next.tally)
            next.tally();
        ++nextOut_;
        turn_.notify_all();
    }
    delivering_ = false;
}

} // namespace batch
