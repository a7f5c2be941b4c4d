// UniqueFd: an owned file descriptor, closed when it goes.
#pragma once

#include "textops/base/FileSystem.h"

namespace textops {

// Owns a file descriptor. The destructor closes it without looking at the
// result: it only runs on paths that already report a failure, or on a file
// that was only read; closeChecked() is for a file whose writes must be known
// to have succeeded.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            FileSystem::current().close(fd_);
        fd_ = fd;
    }
    // Closes; false (errno set) when the close failed, which can be the first
    // sign of a write that never reached the disk.
    bool closeChecked()
    {
        const int fd = release();
        return FileSystem::current().close(fd) == 0;
    }

private:
    int fd_ = -1;
};

} // namespace textops
