// CrossDeviceCopy: the new content put in the file's place when the work file lies on another file system, which a rename cannot cross.
#include "textops/durable/CrossDeviceCopy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "textops/FileError.h"
#include "textops/durable/FileSystem.h"
#include "textops/durable/FolderEntry.h"
#include "textops/durable/HiddenCopy.h"
#include "textops/durable/MetadataCopy.h"
#include "textops/durable/UniqueFd.h"

namespace textops {

void commitByCopy(const WorkFile& work, const TargetFile& target)
{
    FileSystem& fs = FileSystem::current();
    UniqueFd in(fs.openat(work.folder(), work.name().c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY, 0));
    if (!in.valid())
        fail(Failure::Commit, "open", errno);
    struct stat inStat {};
    if (fs.fstat(in.get(), &inStat) != 0)
        fail(Failure::Commit, "fstat", errno);
    if (inStat.st_dev != work.stat().st_dev || inStat.st_ino != work.stat().st_ino)
        fail(Failure::WorkFileReplaced, "open", 0);
    HiddenCopy copy(target.folder(), ".tmp", Failure::Commit);
    copyFlags(copy.fd(), target.fd());
    copy.copyContentOf(in.get());
    copyOwnerAndMode(copy.fd(), target, Failure::Commit);
    copy.flush();
    struct stat copyStat {};
    if (fs.fstat(copy.fd(), &copyStat) != 0)
        fail(Failure::Commit, "fstat", errno);
    copy.close();
    target.checkUnchanged();
    if (!nameHolds(target.folder(), copy.name(), copyStat))
        fail(Failure::WorkFileReplaced, "fstatat", 0);
    if (fs.renameat(target.folder(), copy.name().c_str(), target.folder(), target.name().c_str()) != 0)
        fail(Failure::Commit, "rename", errno);
    copy.keep();
}

} // namespace textops
