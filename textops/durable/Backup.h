// Backup: the old content of a rewritten file kept beside it under the file's name plus a suffix.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "textops/base/Progress.h"
#include "textops/durable/InterruptCleanup.h"
#include "textops/durable/FlushGroup.h"
#include "textops/durable/TargetFile.h"

namespace textops {

// The backup of one rewrite, with its name before the new content takes the
// file's. Until done(), the backup that had that name before is kept under a
// hidden name beside it: a rewrite that is not done (it failed, it was
// stopped, a signal ended the process) puts it back, so that a backup always
// holds what its file held before the last rewrite that was done, and is
// never a name of a file that stays in place.
class KeptBackup {
public:
    KeptBackup(int folder, std::string file, const struct stat& old, std::string backup, const struct stat& made,
               std::string previous);
    // Puts the previous backup back unless done() was called.
    ~KeptBackup();
    KeptBackup(const KeptBackup&) = delete;
    KeptBackup& operator=(const KeptBackup&) = delete;

    // The new content took the file's name: the previous backup goes.
    void done();

private:
    void putBack();

    int folder_;
    std::string file_;
    std::string backup_;
    struct stat made_;     // the backup made
    std::string previous_; // the hidden name of the backup before; empty for none
    bool settled_ = false;
    RestoreBackupOnSignal onSignal_;
};

// Gives the old file that `target` holds open the backup's name too, before
// the new content takes the file's name: the file's name plus `suffix`
// (which holds no '/'). The old file itself takes it (a hard link made under
// a temporary name and swapped with the backup's name in one step), or, where
// the file system has no hard links, a flushed copy of it. The backup's name
// is made durable before the caller renames, so that after a crash either the
// file is old, or the file is new and the backup old: flushed now, or, with a
// `flushGroup`, by the group's flush of its files' data, which comes before
// any of them is renamed.
//
// Returns the backup, to be told done() once the file is replaced; null when
// the backup's name is a hard link of the file already (it keeps the old
// content once the new one takes the file's name, so it is the backup as it
// stands).
// Nothing is made of a file that another program changed meanwhile. A copy
// can be stopped through `progress` (may be null) until it has its name.
//
// Throws FileError: Failure::Changed, Failure::Backup, Failure::Cancelled.
std::unique_ptr<KeptBackup> makeBackup(TargetFile& target, const std::string& suffix, FlushGroup* flushGroup,
                                       Progress* progress);

} // namespace textops
