// HiddenCopy: a hidden copy made beside the edited file (the new content from another file system, or a backup), removed unless it takes its final name.
#include "textops/durable/HiddenCopy.h"

#include <fcntl.h>

#include <cerrno>
#include <random>
#include <vector>

#include "textops/base/FileError.h"
#include "textops/base/FileSystem.h"
#include "textops/durable/InterruptCleanup.h"
#include "textops/base/Reads.h"
#include "textops/base/TextWriter.h"
#include "textops/durable/WorkFileNames.h"

namespace textops {

HiddenCopy::HiddenCopy(int folder, const char* suffix, Failure failure) : failure_(failure)
{
    FileSystem& fs = FileSystem::current();
    // A signal between creating the file and registering it for removal
    // would leave it behind: hold such signals back meanwhile.
    SignalsHeldBack held;
    std::random_device rd;
    for (int attempt = 0; attempt < 100 && !fd_.valid(); ++attempt) {
        name_ = hiddenFileName(rd(), suffix);
        fd_.reset(fs.openat(folder, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600));
        if (!fd_.valid() && errno != EEXIST)
            break;
    }
    if (!fd_.valid())
        fail(failure_, "open", errno);
    remove_ = std::make_unique<RemoveOnExit>(folder, name_);
}

void HiddenCopy::copyContentOf(int from, const std::function<void(std::uint64_t copied)>& afterBlock)
{
    std::vector<char> buf(1 << 20);
    std::uint64_t copied = 0;
    readPieces(from, 0, kToEnd, buf, [&](std::string_view piece) {
        writeAll(fd_.get(), piece.data(), piece.size(), failure_);
        copied += piece.size();
        if (afterBlock)
            afterBlock(copied);
    }, failure_);
}

void HiddenCopy::flush()
{
    if (FileSystem::current().fsync(fd_.get()) != 0)
        fail(failure_, "fsync", errno);
}

void HiddenCopy::close()
{
    if (!fd_.closeChecked())
        fail(failure_, "close", errno);
}

} // namespace textops
