#include "textops/FlushGroup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "textops/FileSystem.h"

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
        joined_.notify_one(); // a thread gathering a group counts this one
        while (group.done < ticket) {
            if (group.running || group.gathering) {
                flushed_.wait(lock);
                continue;
            }
            // Others about to ask join this flush; not for long, since each
            // waiting thread holds its file back.
            group.gathering = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
            while (group.asked - group.done < gather_ && joined_.wait_until(lock, until) != std::cv_status::timeout) {
            }
            group.gathering = false;
            group.running = true;
            const std::uint64_t covers = group.asked;
            lock.unlock();
            // Only the shared part: its failure (on another file, say) is
            // told below by each file's own check, which then flushes it.
            ::syncfs(fd);
            lock.lock();
            group.running = false;
            group.done = covers;
            flushed_.notify_all();
        }
    }
    int r;
    do {
        r = ::fdatasync(fd);
    } while (r != 0 && errno == EINTR);
    return r;
}

void FlushGroup::later(int folder)
{
    FileSystem& fs = FileSystem::current();
    struct stat st {};
    if (fs.fstat(folder, &st) != 0)
        return; // not worth failing a file whose rename is done: only its durability waits for the next flush of the system
    std::lock_guard<std::mutex> lock(mutex_);
    if (folders_.count(st.st_dev) > 0)
        return;
    UniqueFd open(fs.openat(folder, ".", O_RDONLY | O_DIRECTORY, 0));
    if (open.valid())
        folders_.emplace(st.st_dev, open.release());
    // A folder we may only pass through cannot be opened: as with a single
    // rewrite, its rename is left to the system's own flush.
}

int FlushGroup::finish()
{
    std::lock_guard<std::mutex> lock(mutex_);
    int result = 0;
    int error = 0;
    for (auto& [dev, folder] : folders_) {
        if (::syncfs(folder.get()) != 0 && result == 0) {
            result = -1;
            error = errno;
        }
    }
    folders_.clear();
    errno = error;
    return result;
}

} // namespace textops
