// SafeAppend: bytes appended to the end of a file, all of them or none.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "textops/base/Progress.h"
#include "textops/durable/TargetFile.h"
#include "textops/base/UniqueFd.h"

namespace textops {

class CutBackOnSignal;

// Appends bytes to the end of a file, all of them or none: a short or failed
// write, a failed flush to the disk, or a signal that ends the process
// meanwhile (textops/durable/InterruptCleanup.h) cuts the file back to its
// old length.
// The file is a TargetFile, locked against other Tarns while it is appended to.
class SafeAppend {
public:
    enum class OpenResult {
        Opened,
        NoFileForText, // a directory, a FIFO with no reader, a device: nothing that can take a line
        Refused,       // any other file that cannot be opened for appending (errno set)
    };

    // Opens `target` (resolved) for appending and locks it; creates it when it
    // does not exist. With `onlyCreate`, an existing file is refused (EEXIST).
    // Throws FileError as TargetFile::open() does.
    OpenResult open(TargetFile& target, bool onlyCreate, Progress* progress);

    // Opens for appending the file that `target` holds open and locked (read
    // for the presence check). Throws FileError (Failure::Changed) when its
    // name no longer holds that file as it was read.
    OpenResult openChecked(const TargetFile& target);

    // The size of the file when it was opened.
    off_t sizeBefore() const { return st_.st_size; }

    // Appends `bytes` and flushes them to the disk. Throws FileError when
    // they cannot all be written: Failure::AppendWrite when the file was cut
    // back to its old length, Failure::AppendUndo when that failed too.
    void append(std::string_view bytes);

private:
    void writeMarked(CutBackOnSignal& onSignal, std::string_view bytes);

    UniqueFd own_;
    int fd_ = -1;
    struct stat st_ {};
};

} // namespace textops
