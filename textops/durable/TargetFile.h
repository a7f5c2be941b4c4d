// TargetFile: the one file an operation reads and writes, resolved once, its folder held open, locked against other Tarns.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>

#include "textops/base/Progress.h"
#include "textops/base/UniqueFd.h"

namespace textops {

// The one file that an operation reads and writes, from its start to its end.
// The path is resolved once (symbolic links followed); the file's folder is
// then held open, and every later step names the file relative to that folder
// and never through a link, so that a path or a link that someone changes
// midway is never followed to another file. A file found by a walk of
// folders is given as its folder's descriptor and its name there instead, and
// no path is resolved at all.
//
// Opening takes an exclusive flock(2) lock on the file for as long as it is
// open, so that two Tarns (or any program that locks the same way) never edit
// one file at once: the second waits, bounded by lockWaitLimit(). Programs that
// take no lock are caught by unchanged(), which the writer asks just before it
// makes its change.
class TargetFile {
public:
    explicit TargetFile(std::string path);
    // The file `name` in the folder open at `folder`, which the caller keeps
    // open for as long as this object lives. `shown` is its path as people
    // see it, for messages only. With `followLink`, a symbolic link in its
    // place is followed (from that folder), as a path named by the user
    // would be; otherwise the name is the file, and a link in its place is
    // refused when it is opened.
    TargetFile(int folder, std::string name, std::string shown, bool followLink);
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    // Finds the file's folder and its name in it and holds the folder open.
    // A missing file is fine (an append creates it), a missing folder is not.
    // False, errno set, when there is no such folder.
    bool resolve();

    // Opens the file by its name (openat() flags; O_NOFOLLOW is added), locks
    // it and records what fstat() says of it once locked. When the name holds
    // another file by the time the lock is had (another Tarn put a rewritten
    // file in place meanwhile), that one is opened and waited for instead.
    // False, errno set, when it cannot be opened; notRegular() then tells a
    // file that is no regular file. Throws FileError: Failure::Locked when the
    // wait runs out, Failure::Cancelled when `progress` asks to stop.
    // How the file is locked: for a change, or for a read that waits for
    // nothing while it holds the lock (a dry run), which other such reads share.
    enum class Lock { Exclusive, Shared };
    bool open(int flags, mode_t mode, Progress* progress, Lock kind = Lock::Exclusive);

    // Opens the file by its name, never through a link, without locking it.
    int openAt(int flags, mode_t mode) const;

    bool notRegular() const { return notRegular_; }
    int fd() const { return fd_.get(); }
    // What fstat() said of the file once it was locked.
    const struct stat& stat() const { return st_; }
    // Closes the file, which lets go of the lock.
    void close() { fd_.reset(); }

    // True when `fd` is the file that was opened (same device and inode).
    bool isSameFile(int fd) const;
    // True when the name still holds the file as it was opened: the same
    // device and inode, size, modification and status-change times (to the
    // nanosecond). A write, a truncation, a change of mode or owner, or a file
    // moved away or put in its place all make it false.
    bool unchanged() const;
    // The last look before a change: throws FileError (Failure::Changed) when
    // the name no longer holds the file as it was opened.
    void checkUnchanged() const;

    // A hard link that the operation itself made to the file (a backup)
    // changes its link count and status-change time: takes those as the
    // file's. False when anything else changed since it was opened.
    bool acceptOwnLink();

    int folder() const { return folder_; }
    // The folder's path, for messages.
    const std::string& folderPath() const { return folderPath_; }
    const std::string& name() const { return name_; }

    // How long open() waits for another program's lock: 30 seconds unless set.
    static std::chrono::milliseconds lockWaitLimit();
    // Sets it (tests wait less) and returns the previous limit.
    static std::chrono::milliseconds setLockWaitLimit(std::chrono::milliseconds limit);

private:
    bool lock(int fd, std::chrono::steady_clock::time_point start, bool& told, Progress* progress, Lock kind);
    bool resolvePath();
    bool resolveInFolder();

    std::string path_; // as given, or as shown for a file given by its folder
    int givenFolder_ = -1; // the caller's, for a file given by its folder
    bool followLink_ = true;
    UniqueFd ownFolder_;   // a folder this object opened
    int folder_ = -1;      // ownFolder_ or the caller's
    std::string folderPath_;
    std::string name_;
    UniqueFd fd_;
    struct stat st_ {};
    bool notRegular_ = false;
};

} // namespace textops
