// SafeAppend: bytes appended to the end of a file, all of them or none.
#include "textops/durable/SafeAppend.h"

#include <fcntl.h>

#include <cerrno>

#include "textops/base/FileError.h"
#include "textops/base/FileSystem.h"
#include "textops/durable/InterruptCleanup.h"

namespace textops {

SafeAppend::OpenResult SafeAppend::open(TargetFile& target, bool onlyCreate, Progress* progress)
{
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | (onlyCreate ? O_EXCL : 0);
    if (!target.open(flags, 0666, progress)) {
        if (target.notRegular() || errno == ENXIO || errno == EISDIR)
            return OpenResult::NoFileForText;
        return OpenResult::Refused;
    }
    fd_ = target.fd();
    st_ = target.stat();
    return OpenResult::Opened;
}

SafeAppend::OpenResult SafeAppend::openChecked(const TargetFile& target)
{
    own_.reset(target.openAt(O_WRONLY | O_APPEND | O_NONBLOCK, 0));
    if (!own_.valid()) {
        // Gone, or a link or something else than the file read in its place.
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO || errno == EISDIR)
            throw FileError(Failure::Changed, "open", errno);
        return OpenResult::Refused;
    }
    if (!target.isSameFile(own_.get()) || !target.unchanged())
        throw FileError(Failure::Changed, "fstatat", 0);
    fd_ = own_.get();
    st_ = target.stat();
    return OpenResult::Opened;
}

void SafeAppend::append(std::string_view bytes)
{
    FileSystem& fs = FileSystem::current();
    // Where the bytes start: the file is locked against other Tarns, so this
    // is where an append lands.
    struct stat before {};
    if (fs.fstat(fd_, &before) != 0)
        throw FileError(Failure::AppendWrite, "fstat", errno);
    // A signal that ends the process from here on cuts the file back, as a
    // failure does below.
    CutBackOnSignal onSignal(fd_, before.st_size);
    try {
        writeMarked(onSignal, bytes);
        if (fs.fsync(fd_) != 0)
            throw FileError(Failure::AppendWrite, "fsync", errno);
    } catch (const FileError&) {
        // Take back what reached the file. When that fails too (a file that
        // may only grow, a failing disk), part of the line may stay at its
        // end, and the user must hear so.
        struct stat now {};
        if (fs.fstat(fd_, &now) != 0 || now.st_size != before.st_size) {
            if (fs.ftruncate(fd_, before.st_size) != 0)
                throw FileError(Failure::AppendUndo, "ftruncate", errno);
        }
        throw;
    }
    // The bytes are on the disk once fsync succeeded. From here a signal
    // leaves them there; while it still could cut them, release() does not
    // return.
    onSignal.release();
    // A close that fails now changes nothing about them, so it is not
    // reported as a failure.
    own_.reset();
    fd_ = -1;
}

// Every write between the marks that tell a signal's handler a write is under way.
void SafeAppend::writeMarked(CutBackOnSignal& onSignal, std::string_view bytes)
{
    FileSystem& fs = FileSystem::current();
    while (!bytes.empty()) {
        onSignal.beforeWrite();
        const ssize_t w = fs.write(fd_, bytes.data(), bytes.size());
        const int error = errno;
        onSignal.afterWrite();
        if (w < 0 && error == EINTR)
            continue;
        if (w < 0)
            throw FileError(Failure::AppendWrite, "write", error);
        if (w == 0)
            throw FileError(Failure::AppendWrite, "write", ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(w));
    }
}

} // namespace textops
