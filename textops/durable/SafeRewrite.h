// SafeRewrite: the unit that rewrites a file as a whole: the new content goes to a work file, and commit() puts it in the file's place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "textops/base/Progress.h"
#include "textops/durable/BackgroundFlush.h"
#include "textops/durable/Backup.h"
#include "textops/base/ByteSink.h"
#include "textops/durable/CrossDeviceCopy.h"
#include "textops/durable/TargetFile.h"
#include "textops/durable/WorkFile.h"

namespace textops {

// Rewrites a file as a whole: the new content goes to a work file, and
// commit() puts it in the file's place. Whatever happens (a full disk, a
// killed process, a power cut after commit), the file holds either its old
// bytes or all of its new bytes, and keeps its permissions, owner, group,
// extended attributes (its access control list exactly: none inherited from
// the work file's folder) and, where allowed, its inode flags
// (textops/durable/MetadataCopy.h); a symbolic link to it stays a link. Destroyed
// without commit(), the unit removes its work file and the file is as it was.
//
// The file is the TargetFile that was read: the new content is renamed onto
// its name in its held-open folder, and only when that name still holds the
// file unchanged since it was opened (else Failure::Changed). The work file
// (textops/durable/WorkFile.h) is renamed only while its name still holds the file
// that was written (else Failure::WorkFileReplaced); when it lies on another
// file system than the file, it is copied beside the file first
// (textops/durable/CrossDeviceCopy.h).
//
// With RewriteSettings::backupSuffix, the old content stays beside the file as
// its name plus the suffix (textops/durable/Backup.h); a rewrite that is not
// committed leaves the backup that was there before.
//
// While the work file is written, what was written so far is flushed to the
// disk in the background (BackgroundFlush), so that the flush before the
// rename, which the promise rests on, finds little left to do. With a flush
// group (the many-file form), its write-back is only started meanwhile, and
// the group commits the rewrite with others (textops/durable/FlushGroup.h):
// prepareForGroup(), the group's flush of all their data, commitAfterFlush(),
// and the group's flush of all their names.
//
// RewriteSettings::progress hears the phases of commit() (flushing, copying
// across file systems, replacing) and can stop it in each until the file is
// replaced: the file is then as it was, and neither the work file nor a copy
// of it is left (Failure::Cancelled).
//
// Every failure throws FileError: Failure::WorkFile for creating, writing or
// flushing the work file, Failure::NotWritable when the file may not be
// written, Failure::Changed when another program changed it meanwhile,
// Failure::Backup when the backup cannot be made, Failure::Commit for
// everything else after that.
// How a rewrite is made: the part of an operation's settings it reads.
struct RewriteSettings {
    // The old content stays beside the file as its name plus this suffix; none when empty.
    std::string backupSuffix;
    // Committed with others (the many-file form); on its own when null.
    FlushGroup* flushGroup = nullptr;
    // The work file goes into the file's own folder first, the current folder
    // only when that refuses it.
    bool workFileBesideFile = false;
    // Hears the phases of commit() and can stop it; may be null.
    Progress* progress = nullptr;
};

class SafeRewrite final : public ByteSink {
public:
    // `target` is open (and locked) for reading, and outlives the unit.
    explicit SafeRewrite(TargetFile& target, const RewriteSettings& settings = {});
    ~SafeRewrite() override;
    SafeRewrite(const SafeRewrite&) = delete;
    SafeRewrite& operator=(const SafeRewrite&) = delete;

    // Creates the work file.
    void open();
    // Its name: as it stands in the current folder, or its path in the file's.
    const std::string& workFileName() const { return work_.displayName(); }

    void write(const char* data, std::size_t n) override;
    void writeParts(const std::string_view* parts, std::size_t count) override;

    // Makes the bytes written the file's content.
    void commit();

    // The steps of commit() for a flush group, before the group's flush of
    // the data: the work file's write-back started, the file checked for
    // writing, the work file given its metadata, the backup given its name
    // (made durable by that same flush).
    void prepareForGroup();
    // The steps after it: the work file closed and put in the file's place.
    // The group then makes the new name durable.
    void commitAfterFlush();
    int workFileFd() const { return work_.fd(); }
    const struct stat& workFileStat() const { return work_.stat(); }
    bool keepsBackup() const { return !backupSuffix_.empty(); }

    // Removes the work file; the file stays as it was.
    void discard();

    // How many bytes are written between two flushes in the background
    // (8 MiB unless set; tests set less). Returns the previous value.
    static std::uint64_t setFlushEvery(std::uint64_t bytes);

private:
    void flushMeanwhile();
    void checkWritable();
    void putInPlace(std::unique_ptr<CrossDeviceCopy> copy);
    void replaceAndSettleBackup(std::unique_ptr<CrossDeviceCopy> copy);

    TargetFile& target_;
    WorkFile work_;
    std::uint64_t written_ = 0;
    std::string backupSuffix_;
    FlushGroup* flushGroup_ = nullptr;
    bool besideFile_ = false;
    Progress* progress_ = nullptr;
    std::uint64_t flushedTo_ = 0; // written_ when a flush was last asked for
    std::unique_ptr<BackgroundFlush> flush_;
    // The backup made for this rewrite; put back as it was unless the file is replaced.
    std::unique_ptr<KeptBackup> backup_;
};

} // namespace textops
