#include "textops/SafeAppend.h"

#include <fcntl.h>

#include <cerrno>

#include "textops/Failure.h"
#include "textops/FileSystem.h"
#include "textops/IoError.h"
#include "textops/TextWriter.h"

namespace textops {

SafeAppend::OpenResult SafeAppend::open(const std::string& path)
{
    FileSystem& fs = FileSystem::current();
    fd_.reset(fs.open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY, 0666));
    if (!fd_.valid())
        return (errno == ENXIO || errno == EISDIR) ? OpenResult::NoFileForText : OpenResult::Refused;
    if (fs.fstat(fd_.get(), &st_) != 0 || !S_ISREG(st_.st_mode)) {
        fd_.reset();
        return OpenResult::NoFileForText;
    }
    return OpenResult::Opened;
}

void SafeAppend::append(std::string_view bytes)
{
    FileSystem& fs = FileSystem::current();
    try {
        writeAll(fd_.get(), bytes.data(), bytes.size());
        if (fs.fsync(fd_.get()) != 0)
            throw IoError("fsync", errno);
    } catch (const IoError& e) {
        fs.ftruncate(fd_.get(), st_.st_size); // best effort: the failure is reported either way
        throw FileError(Failure::AppendWrite, e.what(), e.error());
    }
    // The bytes are on the disk once fsync succeeded: a close that fails now
    // changes nothing about them, so it is not reported as a failure.
    fs.close(fd_.release());
}

} // namespace textops
