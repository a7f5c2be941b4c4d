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
    bool wrote = false;
    for (auto it = waiting_.find(nextOut_); it != waiting_.end(); it = waiting_.find(nextOut_)) {
        write(stdout, it->second.out);
        write(stderr, it->second.err);
        if (it->second.tally)
            it->second.tally();
        waiting_.erase(it);
        ++nextOut_;
        wrote = true;
    }
    if (wrote)
        turn_.notify_all();
}

void OrderedOutput::writeEarly(std::uint64_t n, const std::string& out)
{
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return nextOut_ == n; });
    // Number `n` is the oldest not yet out: nobody else writes until it is finished.
    write(stdout, out);
}

} // namespace cli
