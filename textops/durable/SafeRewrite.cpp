// SafeRewrite: the unit that rewrites a file as a whole: the new content goes to a work file, and commit() puts it in the file's place.
#include "textops/durable/SafeRewrite.h"

#include <fcntl.h>

#include <cerrno>
#include <memory>

#include "textops/base/FileError.h"
#include "textops/durable/Backup.h"
#include "textops/durable/CrossDeviceCopy.h"
#include "textops/base/FileSystem.h"
#include "textops/durable/FolderEntry.h"
#include "textops/durable/InterruptCleanup.h"
#include "textops/durable/MetadataCopy.h"
#include "textops/base/TextWriter.h"
#include "textops/base/UniqueFd.h"

namespace textops {

namespace {

// A flush in the background every this many bytes, so that the final fsync
// finds most of the file on the disk already.
std::uint64_t flushEvery = std::uint64_t{8} << 20;

} // namespace

SafeRewrite::SafeRewrite(TargetFile& target, const RewriteSettings& settings)
    : target_(target), backupSuffix_(settings.backupSuffix), flushGroup_(settings.flushGroup),
      besideFile_(settings.workFileBesideFile), progress_(settings.progress)
{
}

SafeRewrite::~SafeRewrite()
{
    discard();
}

void SafeRewrite::open()
{
    work_.create(target_, besideFile_);
    copyFlags(work_.fd(), target_.fd());
    if (flushGroup_ == nullptr)
        flush_ = std::make_unique<BackgroundFlush>(work_.fd());
}

std::uint64_t SafeRewrite::setFlushEvery(std::uint64_t bytes)
{
    const std::uint64_t previous = flushEvery;
    flushEvery = bytes;
    return previous;
}

void SafeRewrite::write(const char* data, std::size_t n)
{
    writeAll(work_.fd(), data, n, Failure::WorkFile);
    written_ += n;
    flushMeanwhile();
}

void SafeRewrite::writeParts(const std::string_view* parts, std::size_t count)
{
    writePartsAll(work_.fd(), parts, count, Failure::WorkFile);
    for (std::size_t k = 0; k < count; ++k)
        written_ += parts[k].size();
    flushMeanwhile();
}

void SafeRewrite::flushMeanwhile()
{
    if (!flush_) {
        // In a flush group the disk starts writing now and the group's
        // flush waits for it, with every other file's: no flush of this file
        // alone. Only a start: a failure shows in that flush.
        if (written_ - flushedTo_ < flushEvery)
            return;
        FileSystem::current().syncFileRange(work_.fd(), static_cast<off_t>(flushedTo_),
                                            static_cast<off_t>(written_ - flushedTo_), SYNC_FILE_RANGE_WRITE);
        flushedTo_ = written_;
        return;
    }
    // A flush in the background that failed fails the rewrite now.
    if (const int error = flush_->failed())
        fail(Failure::WorkFile, "fsync", error);
    if (written_ - flushedTo_ < flushEvery)
        return;
    flush_->request();
    flushedTo_ = written_;
}

void SafeRewrite::discard()
{
    flush_.reset(); // its thread uses the work file
    work_.discard();
    backup_.reset(); // the backup as it was before
}

// The file is replaced by renaming, which only asks for a writable folder;
// but a file that may not be written (read-only, immutable) must not change
// either. Opening it for writing, without emptying it, asks exactly that, of
// the very file that was read.
void SafeRewrite::checkWritable()
{
    UniqueFd probe(target_.openAt(O_WRONLY | O_NONBLOCK, 0));
    if (!probe.valid()) {
        if (errno == ENOENT || errno == ELOOP)
            fail(Failure::Changed, "open", errno); // moved away, or a link in its place
        fail(Failure::NotWritable, "open", errno);
    }
    if (!target_.isSameFile(probe.get()))
        fail(Failure::Changed, "open", 0);
}

// The closed work file takes the file's name: renamed onto it, or, from
// another file system, through its copy beside the file (`copy`, made
// already, or made now).
void SafeRewrite::putInPlace(std::unique_ptr<CrossDeviceCopy> copy)
{
    FileSystem& fs = FileSystem::current();
    if (!copy) {
        // The last look before the rename: the name must still hold the file
        // that was read, as it was read, and the work file's name the file
        // that was written, not one that someone else put there meanwhile.
        target_.checkUnchanged();
        if (!work_.nameHoldsIt())
            fail(Failure::WorkFileReplaced, "fstatat", 0);
        if (fs.renameat(work_.folder(), work_.name().c_str(), target_.folder(), target_.name().c_str()) == 0) {
            work_.renamed();
            return;
        }
        if (errno != EXDEV)
            fail(Failure::Commit, "rename", errno);
        // EXDEV: another file system, or two mounts of one, which a rename
        // cannot cross either. The backup may be in place already: no stop
        // is heard now.
        copy = std::make_unique<CrossDeviceCopy>(work_, target_, nullptr);
    }
    copy->commit();
}

// The file replaced and its backup told so as one step that a signal ending
// the process does not cut in two: else its handler could put the older
// backup back just as the new content takes the file's name, and the old
// content would be nowhere.
void SafeRewrite::replaceAndSettleBackup(std::unique_ptr<CrossDeviceCopy> copy)
{
    if (!backup_) {
        putInPlace(std::move(copy));
        return;
    }
    SignalsHeldBack held;
    putInPlace(std::move(copy));
    backup_->done();
}

void SafeRewrite::commit()
{
    // The flushes in the background first: a stop is heard while they go on.
    reportPhase(progress_, Progress::Phase::Flushing);
    if (flush_ && !flush_->waitIdle([this] { return progress_ != nullptr && progress_->cancelRequested(); }))
        throw FileError(Failure::Cancelled, "", 0);
    if (const int error = flush_ ? flush_->finish() : 0)
        fail(Failure::WorkFile, "fsync", error);
    // The work file's content on the disk, before it takes the file's name.
    if (FileSystem::current().fsync(work_.fd()) != 0)
        fail(Failure::WorkFile, "fsync", errno);
    checkCancelled(progress_);
    checkWritable();
    copyOwnerAndMode(work_.fd(), target_, Failure::Commit);
    if (!work_.close())
        fail(Failure::Commit, "close", errno);

    // A work file on another file system is copied beside the file first:
    // the long copy comes before anything of the file's (its backup) changes,
    // so that a stop during it leaves everything as it was.
    std::unique_ptr<CrossDeviceCopy> copy;
    if (work_.stat().st_dev != target_.stat().st_dev)
        copy = std::make_unique<CrossDeviceCopy>(work_, target_, progress_);

    // The last moment a stop is heard: from here on the file is replaced.
    reportPhase(progress_, Progress::Phase::Replacing);
    if (!backupSuffix_.empty())
        backup_ = makeBackup(target_, backupSuffix_, nullptr, progress_);
    replaceAndSettleBackup(std::move(copy));
    syncFolder(target_.folder());
}

void SafeRewrite::prepareForGroup()
{
    // Whatever is not on its way to the disk yet starts now, without waiting.
    FileSystem::current().syncFileRange(work_.fd(), static_cast<off_t>(flushedTo_), 0, SYNC_FILE_RANGE_WRITE);
    flushedTo_ = written_;
    checkCancelled(progress_);
    checkWritable();
    copyOwnerAndMode(work_.fd(), target_, Failure::Commit);
    // The last moment a stop is heard: the group replaces the file.
    reportPhase(progress_, Progress::Phase::Replacing);
    if (!backupSuffix_.empty())
        backup_ = makeBackup(target_, backupSuffix_, flushGroup_, progress_);
    // The progress is the worker's, which goes on to other files.
    progress_ = nullptr;
}

void SafeRewrite::commitAfterFlush()
{
    if (!work_.close())
        fail(Failure::Commit, "close", errno);
    // A work file on another file system is copied beside the file now (rare:
    // the many-file form puts it there first), flushed on its own.
    replaceAndSettleBackup(nullptr);
}

} // namespace textops
