// RaceFileSystem: the real file system, with another program acting just before the nth call of one kind.
#pragma once

#include <functional>

#include "textops/base/FileSystem.h"

// The real file system, with an action that runs once just before the nth
// call of one kind: another program acting at exactly that moment of an
// operation, which a real race would hit only now and then.
class RaceFileSystem : public textops::FileSystem {
public:
    enum class Call {
        Read,  // reading the file (the pass, the presence check)
        Fsync, // the first is the work file's, when the rewrite starts to commit
        Flock, // taking the lock
        Write, // a write to the work file (or to the file, for an append)
        Rename, // a rename: the new content taking the file's name
    };

    RaceFileSystem(Call call, int nth, std::function<void()> action)
        : call_(call), nth_(nth), action_(std::move(action))
    {
    }

    // True once the action ran: a test whose race never happened tested nothing.
    bool fired() const { return fired_; }

    ssize_t read(int fd, void* buf, size_t count) override;
    int fsync(int fd) override;
    int flock(int fd, int operation) override;
    ssize_t write(int fd, const void* buf, size_t count) override;
    ssize_t writev(int fd, const struct iovec* iov, int iovcnt) override;
    int renameat(int fromDir, const char* from, int toDir, const char* to) override;

private:
    void maybeAct(Call c);

    Call call_;
    int nth_;
    std::function<void()> action_;
    int seen_ = 0;
    bool fired_ = false;
};
