// FlushGroup: many rewritten files committed in groups: all their data made durable by one barrier, all renamed, one more barrier, then reported.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "textops/durable/FlushTicket.h"

namespace textops {

class SafeRewrite;
class TargetFile;

// Commits many rewrites (the many-file form) in groups, the way a database
// makes one write of its log serve every transaction ready at that moment:
// instead of a flush of each file's data, a rename and a flush of its folder,
// one file after the other, a group of files pays two barriers in all.
//
// A worker writes a file's work file and hands the rewrite over with add():
// its write-back has been started, and its backup (if any) has its name. The
// group closes when it holds `files` files, when it is `age` old, when its
// descriptors near the process's limit, or when someone waits for one of its
// files and no worker is preparing a file that may join it (announce()). A
// thread of the group's own then commits it:
//   1. one barrier makes the data of every work file (and every backup's
//      name) durable: syncfs(2) of each file system, each file then asked
//      whether its own write-back failed (sync_file_range(2), which flushes
//      nothing more); where syncfs fails or does not make each file's data
//      durable (btrfs, whose per-file flushes are what count; FUSE, whose
//      data lies with the program behind the mount), fdatasync(2) of each
//      file, several at once;
//   2. every file whose data is durable is renamed onto its file's name,
//      after the same checks as a single rewrite (textops/durable/SafeRewrite.h);
//      a file whose flush failed is not, and fails;
//   3. a second barrier makes the renames durable: syncfs(2) again, or
//      fsync(2) of each folder that got a new name;
// and only then does waitFor() return for any file of the group. So the
// promise of a single rewrite holds for each: after a crash at any moment the
// file is wholly old or wholly new, and a file reported done is new on disk.
//
// Each file keeps its lock and its descriptors until its group is committed;
// the change check is made just before its rename, as for a single rewrite.
// At most one group is open and one committed at a time: add() waits while
// the open one is full.
class FlushGroup {
public:
    struct Limits {
        std::size_t files = 256;
        std::chrono::milliseconds age{200};
    };

    // `workers`: how many threads prepare files at once (they hold
    // descriptors of their own, which the group leaves room for); as many
    // flushes run at once where each file is flushed on its own.
    explicit FlushGroup(unsigned workers = 1) : FlushGroup(workers, Limits{}) {}
    FlushGroup(unsigned workers, Limits limits);
    // Commits what it holds, and waits for that.
    ~FlushGroup();
    FlushGroup(const FlushGroup&) = delete;
    FlushGroup& operator=(const FlushGroup&) = delete;

    // A worker starts on a file that may join the open group; withdraw()
    // once it has joined, or will not. Files waiting for a worker do not
    // count: while every worker waits (for a group, say), none joins.
    void announce();
    void withdraw();

    // Takes a rewrite whose work file is written, and `target`, the file it
    // rewrites (which `rewrite` refers to): prepares it for the commit
    // (SafeRewrite::prepareForGroup(), which throws FileError as commit()
    // would; the file is then as it was and the group does not take it) and
    // adds it to the open group. Waits while that group is full. `hold` is
    // kept until the rewrite is committed: what `target` needs that another
    // owns (the folder descriptor of a file given by its folder).
    FlushTicket add(std::unique_ptr<TargetFile> target, std::unique_ptr<SafeRewrite> rewrite,
                    std::shared_ptr<const void> hold = {});

    // Waits until the ticket's group is committed. Returns once the file's new
    // content has its name and both are durable; throws the FileError (or
    // whatever else ended it) when the file was not renamed: it is as it was.
    void waitFor(const FlushTicket& ticket);

    // What was committed so far.
    struct Counts {
        std::uint64_t groups = 0;
        std::uint64_t files = 0;
    };
    Counts counts();

    // How many files a group may hold with `descriptorLimit` descriptors
    // (the process's soft limit) and `workers` workers: at most `files`, at
    // least one.
    static std::size_t groupSize(std::size_t files, unsigned workers, std::uint64_t descriptorLimit);

private:
    using Members = std::vector<std::shared_ptr<GroupMember>>;

    void run();
    bool shouldClose(std::chrono::steady_clock::time_point now) const;
    void commit(Members& group);
    void release(Members& group);
    void flushData(Members& group);
    void flushNames(const Members& renamed);
    bool perFileFlush(dev_t device, int fd);
    void inParallel(std::vector<std::function<void()>>& tasks);

    const unsigned workers_;
    const Limits limits_;
    const std::size_t capacity_; // files an open group may hold

    std::mutex mutex_;
    std::condition_variable changed_; // for the committing thread: the open group grew, or is waited for
    std::condition_variable room_;    // the open group was taken: add() may go on
    std::condition_variable done_;    // a group was committed
    Members open_;
    std::chrono::steady_clock::time_point openedAt_;
    std::uint64_t openNumber_ = 1;   // the open group's number; the ones before it are taken
    std::uint64_t waitingForOpen_ = 0; // threads in waitFor() for a file of the open group
    std::uint64_t preparing_ = 0;      // files announced and not withdrawn
    bool stopping_ = false;
    Counts counts_;
    std::thread thread_;

    // The committing thread's own: which file systems need a flush of each file.
    std::map<dev_t, bool> perFile_;
};

} // namespace textops
