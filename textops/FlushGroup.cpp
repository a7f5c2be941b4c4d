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

} // namespace textops
