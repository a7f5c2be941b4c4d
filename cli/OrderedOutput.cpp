#include "cli/OrderedOutput.h"

#include <cerrno>
#include <cstdio>

namespace cli {

std::uint64_t OrderedOutput::take()
{
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return nextTaken_ - nextOut_ < window_; });
    return nextTaken_++;
}

void OrderedOutput::write(std::FILE* stream, const std::string& text)
{
    if (text.empty())
        return;
    const bool ok = std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
    // stderr is the last place a failure could be told: a failed write there
    // is knowingly ignored; one on stdout is told at the end.
    if (!ok && stream == stdout && stdoutOk_) {
        stdoutOk_ = false;
        stdoutError_ = errno;
    }
}

void OrderedOutput::finish(std::uint64_t n, Piece piece)
{
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_.emplace(n, std::move(piece));
    if (writing_)
        return; // the thread that writes takes it when its turn comes
    writing_ = true;
    for (auto it = waiting_.find(nextOut_); it != waiting_.end(); it = waiting_.find(nextOut_)) {
        Piece next = std::move(it->second);
        waiting_.erase(it);
        // Waiting and writing go on without the lock, so that the other
        // threads can hand in their pieces meanwhile; only this thread
        // writes until the pieces in turn are out.
        lock.unlock();
        if (next.before)
            next.before();
        write(stdout, next.out);
        write(stderr, next.err);
        lock.lock();
        if (next.tally)
            next.tally();
        ++nextOut_;
        turn_.notify_all();
    }
    writing_ = false;
}

void OrderedOutput::writeEarly(std::uint64_t n, const std::string& out)
{
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return nextOut_ == n; });
    // Number `n` is the oldest not yet out: nobody else writes until it is finished.
    write(stdout, out);
}

} // namespace cli
