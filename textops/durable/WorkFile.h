// WorkFile: the file a rewrite writes the new content to, made where no one else can swap it, and removed unless it takes the file's place.
#pragma once

#include <sys/stat.h>

#include <string>

#include "textops/durable/InterruptCleanup.h"
#include "textops/durable/TargetFile.h"
#include "textops/base/UniqueFd.h"

namespace textops {

// The work file of a rewrite: "tempKiv.txt" in the current folder, or the
// first free "tempKivN.txt" (textops/durable/WorkFileNames.h), when that folder is
// private (ours or root's, and writable by no one else); when it is not, or
// none can be created there (a folder we may not write, such as "/"), the same
// names in the edited file's own folder; the other way round when asked (the
// many-file form, which then looks for a free name from a different one each
// time, since hundreds of its work files may wait in one folder). Created exclusively, so that no existing file is ever opened, emptied or
// removed. Removed when discarded or destroyed, and when a signal ends the
// process, as long as its name still holds it: a file that someone else put
// under its name is theirs, and stays. Not copied: it owns the file.
class WorkFile {
public:
    ~WorkFile() { discard(); }

    // Creates it beside or away from `target` (see above). Throws FileError
    // (Failure::WorkFile).
    void create(const TargetFile& target, bool besideFileFirst);

    int fd() const { return fd_.get(); }
    // The folder it is in, and its name there.
    int folder() const { return folder_; }
    const std::string& name() const { return name_; }
    // Its name as people see it: as it stands in the current folder, or its
    // path in the file's.
    const std::string& displayName() const { return displayName_; }
    // What fstat() said of it once it was created (its device and inode).
    const struct stat& stat() const { return stat_; }

    // Closes it; false (errno set) when the close failed. The file stays.
    bool close() { return fd_.closeChecked(); }
    // True when its name still holds the very file that was created.
    bool nameHoldsIt() const;
    // It took another name (the edited file's): there is nothing to remove.
    void renamed();
    // Closes and removes it, when its name still holds it.
    void discard();

private:
    UniqueFd currentFolder_;
    int folder_ = -1; // the current folder or the file's
    std::string name_;
    std::string displayName_;
    UniqueFd fd_;
    bool exists_ = false;
    struct stat stat_ {};
    InterruptCleanup onSignal_;
};

} // namespace textops
