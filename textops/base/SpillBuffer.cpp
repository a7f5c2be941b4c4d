// SpillBuffer: bytes kept in memory up to a bound, the rest in an unnamed temporary file.
#include "textops/base/SpillBuffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "textops/base/FileError.h"
#include "textops/base/FileSystem.h"
#include "textops/base/TextWriter.h"

namespace textops {

namespace {

constexpr std::size_t kPiece = std::size_t{64} << 10;

// A temporary file without a name in `folder`: nothing is left behind
// whatever ends the process.
int unnamedFile(const std::string& folder)
{
    FileSystem& fs = FileSystem::current();
    int fd = fs.open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // A file system without unnamed files: a fresh name, removed at once.
    std::string name = folder + "/tarn-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0 && ::unlink(name.c_str()) != 0) {
        const int error = errno;
        fs.close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::string temporaryFolder()
{
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

} // namespace

SpillBuffer::SpillBuffer(std::size_t memoryLimit) : limit_(std::max<std::size_t>(memoryLimit, 1)) {}

SpillBuffer::SpillBuffer(SpillBuffer&& other) noexcept
    : limit_(other.limit_), memory_(std::move(other.memory_)), file_(std::move(other.file_)), spilled_(other.spilled_)
{
    other.memory_.clear();
    other.spilled_ = 0;
}

SpillBuffer& SpillBuffer::operator=(SpillBuffer&& other) noexcept
{
    if (this != &other) {
        limit_ = other.limit_;
        memory_ = std::move(other.memory_);
        file_ = std::move(other.file_);
        spilled_ = other.spilled_;
        other.memory_.clear();
        other.spilled_ = 0;
    }
    return *this;
}

void SpillBuffer::spill()
{
    if (!file_.valid()) {
        file_.reset(unnamedFile(temporaryFolder()));
        if (!file_.valid())
            fail(Failure::TempFolder, "open", errno);
    }
    writeAll(file_.get(), memory_.data(), memory_.size(), Failure::TempFolder);
    spilled_ += memory_.size();
    memory_.clear();
}

void SpillBuffer::append(std::string_view bytes)
{
    while (!bytes.empty()) {
        if (memory_.size() == limit_)
            spill();
        const std::size_t n = std::min(bytes.size(), limit_ - memory_.size());
        memory_.append(bytes.data(), n);
        bytes.remove_prefix(n);
    }
}

void SpillBuffer::append(const SpillBuffer& other)
{
    other.read([this](std::string_view piece) { append(piece); });
}

void SpillBuffer::read(const std::function<void(std::string_view)>& piece) const
{
    if (spilled_ > 0) {
        FileSystem& fs = FileSystem::current();
        std::vector<char> buf(kPiece);
        std::uint64_t at = 0;
        while (at < spilled_) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), spilled_ - at));
            const ssize_t got = fs.pread(file_.get(), buf.data(), want, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                fail(Failure::TempFolder, "pread", got < 0 ? errno : EIO);
            at += static_cast<std::uint64_t>(got);
            piece(std::string_view(buf.data(), static_cast<std::size_t>(got)));
        }
    }
    for (std::size_t at = 0; at < memory_.size(); at += kPiece)
        piece(std::string_view(memory_).substr(at, kPiece));
}

void SpillBuffer::clear()
{
    memory_.clear();
    file_.reset();
    spilled_ = 0;
}

} // namespace textops
