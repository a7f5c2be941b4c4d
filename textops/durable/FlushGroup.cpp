// FlushGroup: many rewritten files committed in groups: all their data made durable by one barrier, all renamed, one more barrier, then reported.
#include "textops/durable/FlushGroup.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <map>
#include <new>
#include <set>
#include <utility>

#include "textops/base/FileError.h"
#include "textops/base/FileSystem.h"
#include "textops/durable/FolderEntry.h"
#include "textops/durable/SafeRewrite.h"
#include "textops/durable/SignalFreeThread.h"
#include "textops/durable/TargetFile.h"

namespace textops {

// One rewrite in a group, from add() until its group is committed; then only
// its result stays, for waitFor().
struct GroupMember {
    std::shared_ptr<const void> hold;     // outlives the two below
    std::unique_ptr<TargetFile> target;
    std::unique_ptr<SafeRewrite> rewrite; // refers to `target`: let go of first
    std::uint64_t group = 0;
    dev_t dataDevice = 0;  // the work file's file system
    dev_t nameDevice = 0;  // the file's
    dev_t folderDevice = 0;
    ino_t folderInode = 0; // the file's folder, flushed once however many of its files are renamed
    bool backup = false;   // its backup got its name in add()
    int dataError = 0;     // the errno of a failed flush of its data
    bool renamed = false;
    bool finished = false; // its group is committed: `failure` tells how it went
    std::exception_ptr failure;
};

namespace {

using Clock = std::chrono::steady_clock;

// Descriptors that one file holds while it waits in a group: the file, its
// folder, its work file, and the current folder when the work file is there.
constexpr std::uint64_t kDescriptorsPerFile = 4;

// File systems on which syncfs(2) does not make each file's data durable the
// way a flush of the file does: on btrfs, a file's fsync is what counts; on
// FUSE the data lies with the program behind the mount, which hears of a
// flush of each file only.
constexpr long kBtrfsMagic = 0x9123683E;
constexpr long kFuseMagic = 0x65735546;

int retried(int (FileSystem::*call)(int), int fd)
{
    int r;
    do {
        r = (FileSystem::current().*call)(fd);
    } while (r != 0 && errno == EINTR);
    return r;
}

// Errors of sync_file_range(2) that say nothing about the file's data (a file
// system that cannot tell): the file is then flushed on its own.
bool tellsNothing(int error)
{
    return error == EINVAL || error == ENOSYS || error == ESPIPE || error == EOPNOTSUPP || error == EINTR;
}

// Flushes each file system once, through the file open on it; returns those
// whose flush succeeded.
std::set<dev_t> syncEach(const std::map<dev_t, int>& shared)
{
    std::set<dev_t> flushed;
    for (const auto& [device, fd] : shared) {
        if (retried(&FileSystem::syncfs, fd) == 0)
            flushed.insert(device);
    }
    return flushed;
}

} // namespace

std::size_t FlushGroup::groupSize(std::size_t files, unsigned workers, std::uint64_t descriptorLimit)
{
    // Room for the workers' own files and folders, the walk's folders, the
    // standard streams and the libraries'; the rest shared by two groups,
    // the open one and the one being committed.
    const std::uint64_t reserve = 64 + std::uint64_t{8} * workers;
    const std::uint64_t spare = descriptorLimit > reserve ? descriptorLimit - reserve : 0;
    const std::uint64_t fits = spare / (2 * kDescriptorsPerFile);
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(fits, 1, std::max<std::size_t>(files, 1)));
}

namespace {

std::uint64_t descriptorLimit()
{
    struct rlimit rl {};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return 1024;
    return rl.rlim_cur == RLIM_INFINITY ? UINT64_MAX : static_cast<std::uint64_t>(rl.rlim_cur);
}

} // namespace

FlushGroup::FlushGroup(unsigned workers, Limits limits)
    : workers_(workers > 0 ? workers : 1), limits_(limits),
      capacity_(groupSize(limits.files, workers_, descriptorLimit()))
{
}

FlushGroup::~FlushGroup()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void FlushGroup::announce()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++preparing_;
}

void FlushGroup::withdraw()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (preparing_ > 0)
        --preparing_;
    if (preparing_ == 0 && waitingForOpen_ > 0)
        changed_.notify_all();
}

FlushTicket FlushGroup::add(std::unique_ptr<TargetFile> target, std::unique_ptr<SafeRewrite> rewrite,
                            std::shared_ptr<const void> hold)
{
    auto member = std::make_shared<GroupMember>();
    member->hold = std::move(hold);
    member->target = std::move(target);
    member->rewrite = std::move(rewrite);
    member->rewrite->prepareForGroup();
    member->dataDevice = member->rewrite->workFileStat().st_dev;
    member->nameDevice = member->target->stat().st_dev;
    member->backup = member->rewrite->keepsBackup();
    struct stat folder {};
    if (FileSystem::current().fstat(member->target->folder(), &folder) == 0) {
        member->folderDevice = folder.st_dev;
        member->folderInode = folder.st_ino;
    } else {
        // Never taken for another folder: its own number.
        member->folderDevice = member->nameDevice;
        member->folderInode = 0;
    }

    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable()) {
        // Neither it nor the flushing threads it starts (which take its mask)
        // ever run a handler; signals stay with the workers. Should it not
        // start, the file is as it was: its work file goes with `member`.
        thread_ = signalFreeThread([this] { run(); });
    }
    room_.wait(lock, [&] { return open_.size() < capacity_; });
    if (open_.empty())
        openedAt_ = Clock::now();
    member->group = openNumber_;
    open_.push_back(member);
    if (open_.size() == 1 || open_.size() >= capacity_)
        changed_.notify_all();
    return FlushTicket{member};
}

void FlushGroup::waitFor(const FlushTicket& ticket)
{
    if (!ticket)
        return;
    GroupMember& member = *ticket.member;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!member.finished) {
            if (member.group == openNumber_) {
                ++waitingForOpen_;
                changed_.notify_all();
            }
            done_.wait(lock, [&] { return member.finished; });
        }
    }
    if (member.failure)
        std::rethrow_exception(member.failure);
}

FlushGroup::Counts FlushGroup::counts()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return counts_;
}

bool FlushGroup::shouldClose(Clock::time_point now) const
{
    return open_.size() >= capacity_ || now >= openedAt_ + limits_.age ||
           // Someone waits for a file of the group, and no other file is on its way to it.
           (waitingForOpen_ > 0 && preparing_ == 0);
}

void FlushGroup::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (open_.empty()) {
            if (stopping_)
                return;
            changed_.wait(lock);
            continue;
        }
        if (!stopping_ && !shouldClose(Clock::now())) {
            changed_.wait_until(lock, openedAt_ + limits_.age);
            continue;
        }
        Members group;
        group.swap(open_);
        ++openNumber_;
        waitingForOpen_ = 0; // those waited for the group now taken
        room_.notify_all();
        lock.unlock();
        commit(group);
        lock.lock();
        for (const auto& member : group)
            member->finished = true;
        ++counts_.groups;
        counts_.files += group.size();
        done_.notify_all();
        lock.unlock();
        release(group);
        lock.lock();
    }
}

// Each file of a committed group lets go of its lock and descriptors, several
// at once: closing the last descriptor of a replaced file frees its blocks,
// which waits for the file system's journal.
void FlushGroup::release(Members& group)
{
    std::vector<std::function<void()>> tasks;
    try {
        tasks.reserve(group.size());
        for (const auto& member : group) {
            GroupMember* m = member.get();
            tasks.push_back([m] {
                m->rewrite.reset();
                m->target.reset();
                m->hold.reset();
            });
        }
    } catch (const std::bad_alloc&) {
        tasks.clear(); // one after the other, below
    }
    inParallel(tasks);
    for (const auto& member : group) {
        member->rewrite.reset();
        member->target.reset();
        member->hold.reset();
    }
}

void FlushGroup::commit(Members& group)
{
    try {
        flushData(group);
        Members renamed;
        renamed.reserve(group.size());
        for (const auto& member : group) {
            if (member->dataError != 0) {
                // Its new content may not be on the disk: it does not take the file's name.
                member->failure = std::make_exception_ptr(FileError(Failure::WorkFile, "fdatasync", member->dataError));
                continue;
            }
            try {
                member->rewrite->commitAfterFlush();
                member->renamed = true;
                renamed.push_back(member);
            } catch (...) {
                member->failure = std::current_exception();
            }
        }
        flushNames(renamed);
    } catch (...) {
        // Out of memory for the group's own lists: a file not renamed yet
        // fails; a renamed one has its folder flushed on its own.
        for (const auto& member : group) {
            if (member->renamed)
                syncFolder(member->target->folder());
            else if (!member->failure)
                member->failure = std::current_exception();
        }
    }
    // A file that was not renamed lets go of its work file now, before it is
    // reported; the others once they are (release()).
    for (const auto& member : group) {
        if (!member->renamed) {
            member->rewrite.reset();
            member->target.reset();
            member->hold.reset();
        }
    }
}

bool FlushGroup::perFileFlush(dev_t device, int fd)
{
    const auto known = perFile_.find(device);
    if (known != perFile_.end())
        return known->second;
    struct statfs st {};
    bool each = true; // a file system that cannot be told: each file flushed
    if (FileSystem::current().fstatfs(fd, &st) == 0)
        each = st.f_type == kBtrfsMagic || st.f_type == kFuseMagic;
    perFile_.emplace(device, each);
    return each;
}

void FlushGroup::flushData(Members& group)
{
    FileSystem& fs = FileSystem::current();
    // The file systems that one flush serves, with a file open on each; a
    // backup's name lies on the file's.
    std::map<dev_t, int> shared;
    for (const auto& member : group) {
        const int work = member->rewrite->workFileFd();
        if (!perFileFlush(member->dataDevice, work))
            shared.emplace(member->dataDevice, work);
        if (member->backup && !perFileFlush(member->nameDevice, member->target->fd()))
            shared.emplace(member->nameDevice, member->target->fd());
    }
    // A file system whose flush failed had an error, maybe another file's:
    // each file flushed on its own tells whose it is.
    const std::set<dev_t> flushed = syncEach(shared);

    std::vector<std::function<void()>> tasks;
    for (const auto& member : group) {
        const int work = member->rewrite->workFileFd();
        if (flushed.count(member->dataDevice) != 0) {
            // Its data went to the disk with the flush of its file system,
            // unless its own write-back failed: the file tells, and nothing
            // more is flushed.
            if (fs.syncFileRange(work, 0, 0,
                                 SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) == 0)
                continue;
            if (!tellsNothing(errno)) {
                member->dataError = errno;
                continue;
            }
        }
        GroupMember* m = member.get();
        tasks.push_back([m, work] {
            if (retried(&FileSystem::fdatasync, work) != 0)
                m->dataError = errno;
        });
    }
    // The backups' names where their folder's file system is not flushed as one.
    std::set<std::pair<dev_t, ino_t>> folders;
    for (const auto& member : group) {
        if (!member->backup || flushed.count(member->nameDevice) != 0)
            continue;
        if (folders.insert({member->folderDevice, member->folderInode}).second)
            tasks.push_back([folder = member->target->folder()] { syncFolder(folder); });
    }
    inParallel(tasks);
}

void FlushGroup::flushNames(const Members& renamed)
{
    std::map<dev_t, int> shared;
    for (const auto& member : renamed) {
        if (!perFileFlush(member->nameDevice, member->target->fd()))
            shared.emplace(member->nameDevice, member->target->fd());
    }
    const std::set<dev_t> flushed = syncEach(shared);
    // Elsewhere each folder that got a new name, once: as for a single
    // rewrite, a folder that refuses a flush is no error.
    std::vector<std::function<void()>> tasks;
    std::set<std::pair<dev_t, ino_t>> folders;
    for (const auto& member : renamed) {
        if (flushed.count(member->nameDevice) != 0)
            continue;
        if (folders.insert({member->folderDevice, member->folderInode}).second)
            tasks.push_back([folder = member->target->folder()] { syncFolder(folder); });
    }
    inParallel(tasks);
}

void FlushGroup::inParallel(std::vector<std::function<void()>>& tasks)
{
    std::atomic<std::size_t> next{0};
    auto drain = [&] {
        for (std::size_t k = next++; k < tasks.size(); k = next++)
            tasks[k]();
    };
    std::vector<std::thread> helpers;
    const std::size_t want = std::min<std::size_t>(tasks.size(), workers_);
    for (std::size_t k = 1; k < want; ++k) {
        try {
            helpers.emplace_back(drain);
        } catch (const std::exception&) {
            break; // no more threads (or room for them): the ones there, and this one, do the rest
        }
    }
    drain();
    for (std::thread& t : helpers)
        t.join();
}

} // namespace textops
