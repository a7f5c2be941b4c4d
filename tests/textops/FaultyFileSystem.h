// FaultyFileSystem: the real file system, with the nth call of one kind failing on demand.
#pragma once

#include <set>

#include "textops/base/FileSystem.h"

// The real file system, except that the nth call of one kind fails with a
// given errno (and, when asked, the calls of that kind after it too), the way
// a full disk, a read-only folder or a failing device would make it fail.
class FaultyFileSystem : public textops::FileSystem {
public:
    enum class Call {
        Open,         // any open of a file or a folder, creating or not
        Create,       // an open that creates a file
        Read,
        Write,
        ShortWrite,   // the nth write stores half its bytes; every later write fails
        Fsync,
        Flush,        // fdatasync: a flush of the work file in the background while it is written
        CloseWritten, // the close of a file opened for writing (it is closed all the same)
        Rename,
        Fchmod,
        Fchown,
        SetAttribute, // fsetxattr
        RemoveAttribute, // fremovexattr
        Link,         // linkat
    };

    // Calls `nth` to `nth + times - 1` of kind `call` fail.
    FaultyFileSystem(Call call, int nth, int error, int times = 1)
        : call_(call), nth_(nth), error_(error), times_(times)
    {
    }

    // True once the fault was injected: a test whose fault never fired tested nothing.
    bool fired() const { return fired_ > 0; }

    int open(const char* path, int flags, mode_t mode) override;
    int openat(int dirfd, const char* name, int flags, mode_t mode) override;
    ssize_t read(int fd, void* buf, size_t count) override;
    ssize_t write(int fd, const void* buf, size_t count) override;
    ssize_t writev(int fd, const struct iovec* iov, int iovcnt) override;
    int fsync(int fd) override;
    int fdatasync(int fd) override;
    int close(int fd) override;
    int fchmod(int fd, mode_t mode) override;
    int fchown(int fd, uid_t uid, gid_t gid) override;
    int renameat(int fromDir, const char* from, int toDir, const char* to) override;
    int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) override;
    int fremovexattr(int fd, const char* name) override;
    int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) override;

private:
    // Counts a call of kind `c`; true when this one is to fail.
    bool trip(Call c);
    // Fails a call with the fault's errno.
    int failed();

    Call call_;
    int nth_;
    int error_;
    int times_;
    int seen_ = 0;
    int fired_ = 0;
    bool diskFull_ = false;
    std::set<int> writtenFds_;
};
