// HiddenCopy: a hidden copy made beside the edited file (the new content from another file system, or a backup), removed unless it takes its final name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "textops/base/Failure.h"
#include "textops/durable/RemoveOnExit.h"
#include "textops/base/UniqueFd.h"

namespace textops {

// A new hidden file in the edited file's folder, ".tempKiv-<random><suffix>"
// (textops/durable/WorkFileNames.h), created exclusively and open for writing. It is
// removed when the copy is destroyed, or a signal ends the process, unless
// keep() was called once it took its final name. Every failure throws
// FileError with the failure the copy was made for.
class HiddenCopy {
public:
    HiddenCopy(int folder, const char* suffix, Failure failure);

    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }

    // Copies the whole content of the file open at `from`, from its start
    // whatever its offset. `afterBlock`, when given, hears the bytes copied so
    // far after each block, and may throw to stop the copy.
    void copyContentOf(int from, const std::function<void(std::uint64_t copied)>& afterBlock = {});
    // Flushes the copy to the disk.
    void flush();
    // Closes it; a close that fails is a failure too.
    void close();
    // It took its final name: it stays.
    void keep() { remove_->release(); }

private:
    Failure failure_;
    std::string name_;
    UniqueFd fd_;
    std::unique_ptr<RemoveOnExit> remove_;
};

} // namespace textops
