#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace cli {

// The output of many files handled at once, in the order the files were
// found: each file's output is numbered, held back until every earlier one is
// out, and then written whole, so that two files' lines never mix. The
// number of files between the oldest not yet out and the newest started is
// bounded, which bounds the memory held back.
class OrderedOutput {
public:
    // What one file's handling brings out: text for stdout and stderr, and
    // an effect on the summary, applied in order.
    struct Piece {
        std::string out;
        std::string err;
        std::function<void()> tally;
        // Run before the text is written, without holding the others back
        // (a file's rename made durable before it is reported).
        std::function<void()> before;
    };

    // `window`: how many numbers may be handed out ahead of the oldest not yet written.
    explicit OrderedOutput(std::uint64_t window) : window_(window) {}

    // The next number, once there is room for it in the window (waits).
    std::uint64_t take();

    // The output of number `n`, written when its turn comes (maybe at once,
    // with the ones after it that are ready).
    void finish(std::uint64_t n, Piece piece);

    // Writes `out` now, as part of number `n`'s output, once every earlier
    // number is out (waits): for output too large to hold back. Call finish(n)
    // for the rest.
    void writeEarly(std::uint64_t n, const std::string& out);

    // False once a write to stdout failed (the reason in errno then).
    bool stdoutOk() const { return stdoutOk_; }
    int stdoutError() const { return stdoutError_; }

private:
    void write(std::FILE* stream, const std::string& text);

    std::mutex mutex_;
    std::condition_variable turn_;
    const std::uint64_t window_;
    std::uint64_t nextTaken_ = 0;
    std::uint64_t nextOut_ = 0;
    std::map<std::uint64_t, Piece> waiting_;
    bool writing_ = false; // a thread writes the pieces whose turn has come
    bool stdoutOk_ = true;
    int stdoutError_ = 0;
};

} // namespace cli
