// FlushGroup: many rewritten files made durable with a few shared flushes of their file system.
#include "textops/durable/FlushGroup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "textops/durable/FileSystem.h"

namespace textops {

int FlushGroup::flush(int fd)
{
    FileSystem& fs = FileSystem::current();
    struct stat st {};
    if (fs.fstat(fd, &st) != 0)
        return -1;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        Group& group = groups_[st.st_dev];
        // Covered by a flush that starts after this ticket was taken.
        const std::uint64_t ticket = ++group.asked;
        joined_.notify_all(); // a thread gathering a group counts this one (whichever file system it is on)
        cover(lock, group, ticket, fd);
    }
    int r;
    do {
        r = FileSystem::current().fdatasync(fd);
    } while (r != 0 && errno == EINTR);
    return r;
}

void FlushGroup::cover(std::unique_lock<std::mutex>& lock, Group& group, std::uint64_t ticket, int fd)
{
    while (group.done < ticket) {
        if (group.running || group.gathering) {
            flushed_.wait(lock);
            continue;
        }
        // Others about to ask join this flush; not for long, since each
        // waiting thread holds its file back.
        group.gathering = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
        while (group.asked - group.done < gather_ && joined_.wait_until(lock, until) != std::cv_status::timeout) {
        }
        group.gathering = false;
        group.running = true;
        const std::uint64_t covers = group.asked;
        lock.unlock();
        // Only the shared part: its failure (on another file, say) is told
        // by each file's own check, which then flushes it.
        FileSystem::current().syncfs(fd);
        lock.lock();
        group.running = false;
        group.done = covers;
        flushed_.notify_all();
    }
}

FlushTicket FlushGroup::note(int fd)
{
    FileSystem& fs = FileSystem::current();
    struct stat st {};
    if (fs.fstat(fd, &st) != 0)
        return {}; // not worth failing a file whose rename is done: the system's own flush comes later
    std::lock_guard<std::mutex> lock(mutex_);
    if (folders_.count(st.st_dev) == 0) {
        // `fd` may be a path-only descriptor, on which syncfs(2) fails: the
        // folder is opened again for reading. A folder we may only pass
        // through cannot be; as for a single rewrite, that is no error.
        UniqueFd open(fs.openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
        if (!open.valid())
            return {};
        folders_.emplace(st.st_dev, open.release());
    }
    // A flush that starts from now on covers it: the next ticket.
    return FlushTicket{st.st_dev, groups_[st.st_dev].asked + 1};
}

void FlushGroup::waitFor(const FlushTicket& ticket)
{
    if (ticket.number == 0)
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    Group& group = groups_[ticket.device];
    if (group.done >= ticket.number)
        return;
    const std::uint64_t own = ++group.asked;
    joined_.notify_all();
    cover(lock, group, own, folders_.at(ticket.device).get());
}

} // namespace textops
