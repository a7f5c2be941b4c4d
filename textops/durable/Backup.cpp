// Backup: the old content of a rewritten file kept beside it under the file's name plus a suffix.
#include "textops/durable/Backup.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <cstdio>
#include <random>
#include <utility>

#include "textops/base/FileError.h"
#include "textops/base/FileSystem.h"
#include "textops/durable/FolderEntry.h"
#include "textops/durable/HiddenCopy.h"
#include "textops/durable/InterruptCleanup.h"
#include "textops/durable/MetadataCopy.h"
#include "textops/durable/RemoveOnExit.h"
#include "textops/durable/WorkFileNames.h"

namespace textops {

namespace {

// A copy of the old content under a new hidden name in the file's folder,
// with the old file's owner, permissions, attributes and modification time,
// flushed to the disk; removed unless kept.
std::unique_ptr<HiddenCopy> copyForBackup(const TargetFile& target, Progress* progress)
{
    auto copy = std::make_unique<HiddenCopy>(target.folder(), ".bak", Failure::Backup);
    copy->copyContentOf(target.fd(), [&](std::uint64_t) { checkCancelled(progress); });
    copyOwnerAndMode(copy->fd(), target, Failure::Backup);
    const struct timespec times[2] = {target.stat().st_atim, target.stat().st_mtim};
    ::futimens(copy->fd(), times); // best effort: the content is what the backup is for
    copy->flush();
    copy->close();
    return copy;
}

// The backup's name must be on the disk before the new content takes the
// file's: flushed now, or, in a group, by the group's flush of its files'
// data, which comes before any of them is renamed.
void makeDurable(int folder, FlushGroup* flushGroup)
{
    if (flushGroup == nullptr)
        syncFolder(folder);
}

} // namespace

KeptBackup::KeptBackup(int folder, std::string file, const struct stat& old, std::string backup,
                       const struct stat& made, std::string previous)
    : folder_(folder), file_(std::move(file)), backup_(std::move(backup)), made_(made),
      previous_(std::move(previous)), onSignal_(folder, file_, old, backup_, previous_)
{
}

KeptBackup::~KeptBackup()
{
    if (!settled_)
        putBack();
}

void KeptBackup::done()
{
    settled_ = true;
    onSignal_.release();
    // The backup before has had its day. A failure leaves a hidden file that
    // no run takes for text to edit; the file and its backup are right.
    if (!previous_.empty())
        FileSystem::current().unlinkat(folder_, previous_.c_str(), 0);
}

void KeptBackup::putBack()
{
    settled_ = true;
    FileSystem& fs = FileSystem::current();
    // Best effort, on a path that is failing already: what cannot be put
    // back stays under its hidden name, where the user can find it.
    if (!previous_.empty())
        fs.renameat(folder_, previous_.c_str(), folder_, backup_.c_str());
    else if (nameHolds(folder_, backup_, made_))
        fs.unlinkat(folder_, backup_.c_str(), 0);
    syncFolder(folder_);
    onSignal_.release();
}

std::unique_ptr<KeptBackup> makeBackup(TargetFile& target, const std::string& suffix, FlushGroup* flushGroup,
                                       Progress* progress)
{
    FileSystem& fs = FileSystem::current();
    const int folder = target.folder();
    const std::string backup = backupName(target.name(), suffix);
    // Linking a descriptor directly needs a privilege; through /proc it needs none.
    const std::string self = "/proc/self/fd/" + std::to_string(target.fd());
    auto linkOld = [&](const std::string& name) {
        if (fs.linkat(target.fd(), "", folder, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        return fs.linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };

    // Nothing is made of a file that another program changed meanwhile.
    target.checkUnchanged();
    // The backup's name is a hard link of the file already: it keeps the old
    // content once the new one takes the file's name, so it is the backup as
    // it stands. (A link renamed onto another link of the same file would do
    // nothing and stay behind; a copy renamed onto it would change the file's
    // link count, which the check before the rename takes for another
    // program's change.)
    if (nameHolds(folder, backup, target.stat())) {
        makeDurable(folder, flushGroup);
        return nullptr;
    }
    struct stat existing {};
    if (fs.fstatat(folder, backup.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(existing.st_mode))
        fail(Failure::Backup, "rename", EISDIR);
    // The old file itself under a hidden name, by its descriptor (so never
    // another file that took its name meanwhile), or else a copy of it.
    std::string tempName;
    std::unique_ptr<RemoveOnExit> removeLink;
    std::unique_ptr<HiddenCopy> copy;
    std::random_device rd;
    {
        SignalsHeldBack held;
        for (int attempt = 0; attempt < 100; ++attempt) {
            tempName = hiddenFileName(rd(), ".bak");
            if (linkOld(tempName)) {
                removeLink = std::make_unique<RemoveOnExit>(folder, tempName);
                break;
            }
            if (errno != EEXIST)
                break; // no hard links here (or none to this file): a copy serves
        }
    }
    if (!removeLink) {
        copy = copyForBackup(target, progress);
        checkCancelled(progress); // the last moment: the backup does not have its name yet
        tempName = copy->name();
    }
    struct stat made {};
    if (fs.fstatat(folder, tempName.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0)
        fail(Failure::Backup, "fstatat", errno);

    // The backup takes its name, and the one before keeps a hidden name until
    // the file is replaced: swapped in one step where the file system can.
    std::unique_ptr<KeptBackup> kept;
    {
        SignalsHeldBack held;
        std::string previous;
        if (fs.renameat2(folder, tempName.c_str(), folder, backup.c_str(), RENAME_EXCHANGE) == 0) {
            previous = tempName;
        } else if (errno == ENOENT) {
            // No backup yet.
            if (fs.renameat(folder, tempName.c_str(), folder, backup.c_str()) != 0)
                fail(Failure::Backup, "rename", errno);
        } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            // No swapping here: the backup before goes to a hidden name first.
            const std::string aside = hiddenFileName(rd(), ".bak");
            if (fs.renameat(folder, backup.c_str(), folder, aside.c_str()) == 0)
                previous = aside;
            else if (errno != ENOENT)
                fail(Failure::Backup, "rename", errno);
            if (fs.renameat(folder, tempName.c_str(), folder, backup.c_str()) != 0) {
                const int error = errno;
                if (!previous.empty())
                    fs.renameat(folder, previous.c_str(), folder, backup.c_str()); // as it was, as far as it goes
                fail(Failure::Backup, "rename", error);
            }
        } else {
            fail(Failure::Backup, "rename", errno);
        }
        if (removeLink)
            removeLink->release();
        else
            copy->keep();
        kept = std::make_unique<KeptBackup>(folder, target.name(), target.stat(), backup, made, previous);
    }
    makeDurable(folder, flushGroup);
    // The link changed the file's status-change time, which the check before
    // the rename would take for another program's change.
    if (removeLink && !target.acceptOwnLink())
        fail(Failure::Changed, "fstatat", 0);
    return kept;
}

} // namespace textops
