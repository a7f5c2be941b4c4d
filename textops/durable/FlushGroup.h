// FlushGroup: many rewritten files made durable with a few shared flushes of their file system.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

#include "textops/durable/FlushTicket.h"
#include "textops/durable/UniqueFd.h"

namespace textops {

// Makes many rewritten files durable at a fraction of the cost of flushing
// each on its own, for the many-file form: threads that ask at about the same
// time share one flush of their file system (syncfs(2)), the way a database
// commits a group of transactions with one write of its log. Each file is
// then checked with fdatasync(2), which costs little once the data is on the
// disk and reports a failed write of that very file. The order that makes a
// rewrite safe stays: a file's new content is durable before it takes the
// file's name.
//
// A rename is made durable by the next flush of its file system, which
// another file's flush often brings anyway: note() takes a ticket for it, and
// waitFor() returns once a flush that started after it has ended, so that a
// file reported done keeps its new content after a power cut.
class FlushGroup {
public:
    // `threads`: how many threads share the group; a flush waits up to 10 ms
    // for all of them to ask, so that it serves as many files as it can:
    // each flush costs a commit of the file system's journal (and, where it
    // discards freed blocks, their discards), which costs far more than the
    // wait.
    explicit FlushGroup(unsigned threads = 1) : gather_(threads > 0 ? threads : 1) {}
    FlushGroup(const FlushGroup&) = delete;
    FlushGroup& operator=(const FlushGroup&) = delete;

    // Makes the data of the file (or the entries of the folder) open at `fd`
    // durable. 0, or -1 with errno set.
    int flush(int fd);

    // A ticket for a change just made through `fd` (a folder whose entry was
    // renamed): durable once waitFor() returns for it.
    FlushTicket note(int fd);
    // Waits until a flush that started after the ticket was taken has ended,
    // running one when none is under way.
    void waitFor(const FlushTicket& ticket);

private:
    struct Group {
        std::uint64_t asked = 0;  // tickets handed out
        std::uint64_t done = 0;   // tickets covered by a finished flush
        bool gathering = false; // a thread waits for others to join before it flushes
        bool running = false;
    };

    const std::uint64_t gather_;
    std::mutex mutex_;
    std::condition_variable joined_;
    std::condition_variable flushed_;
    // Runs or waits for flushes of `group` until `ticket` is covered; `fd` is
    // on its file system. The lock is held on entry and on return.
    void cover(std::unique_lock<std::mutex>& lock, Group& group, std::uint64_t ticket, int fd);

    std::map<dev_t, Group> groups_;
    std::map<dev_t, UniqueFd> folders_; // one open folder on each file system a ticket names
};

} // namespace textops
