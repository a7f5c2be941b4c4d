// CrossDeviceCopy: the new content put in the file's place when the work file lies on another file system, which a rename cannot cross.
#include "textops/durable/CrossDeviceCopy.h"

#include <fcntl.h>

#include <cerrno>

#include "textops/base/FileError.h"
#include "textops/base/FileSystem.h"
#include "textops/durable/FolderEntry.h"
#include "textops/durable/MetadataCopy.h"
#include "textops/base/UniqueFd.h"

namespace textops {

CrossDeviceCopy::CrossDeviceCopy(const WorkFile& work, const TargetFile& target, Progress* progress)
    : target_(target), copy_(target.folder(), ".tmp", Failure::Commit)
{
    FileSystem& fs = FileSystem::current();
    // Opened by name with O_NOFOLLOW, so a symbolic link put under the work file's name is not
    // followed.
    UniqueFd in(fs.openat(work.folder(), work.name().c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY, 0));
    if (!in.valid())
        fail(Failure::Commit, "open", errno);
    struct stat inStat {};
    if (fs.fstat(in.get(), &inStat) != 0)
        fail(Failure::Commit, "fstat", errno);
    // The opened file must be the work file as it was closed (same device and inode); anything
    // else under its name is another file, not the new content.
    if (inStat.st_dev != work.stat().st_dev || inStat.st_ino != work.stat().st_ino)
        fail(Failure::WorkFileReplaced, "open", 0);
    copyFlags(copy_.fd(), target.fd());
    reportPhase(progress, Progress::Phase::Copying);
    // The total comes from the opened file itself, so progress reports against the bytes actually
    // there.
    const auto total = static_cast<std::uint64_t>(inStat.st_size);
    copy_.copyContentOf(in.get(), [&](std::uint64_t copied) {
        if (progress != nullptr)
            progress->copied(copied, total);
        checkCancelled(progress);
    });
    copyOwnerAndMode(copy_.fd(), target, Failure::Commit);
    copy_.flush();
    checkCancelled(progress);
    // Taken after the flush and before the close, so that commit() can check that the hidden name
    // still holds this very copy.
    if (fs.fstat(copy_.fd(), &copyStat_) != 0)
        fail(Failure::Commit, "fstat", errno);
    copy_.close();
}

void CrossDeviceCopy::commit()
{
    target_.checkUnchanged();
    if (!nameHolds(target_.folder(), copy_.name(), copyStat_))
        fail(Failure::WorkFileReplaced, "fstatat", 0);
    if (FileSystem::current().renameat(target_.folder(), copy_.name().c_str(), target_.folder(),
                                       target_.name().c_str()) != 0)
        fail(Failure::Commit, "rename", errno);
    // Only now, once it holds the file's name, is the copy kept; any earlier throw leaves it to be
    // removed.
    copy_.keep();
}

} // namespace textops
