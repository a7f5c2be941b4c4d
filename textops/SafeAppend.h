#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "textops/UniqueFd.h"

namespace textops {

// Appends bytes to the end of a file, all of them or none: a short or failed
// write, or a failed flush to the disk, cuts the file back to its old length.
class SafeAppend {
public:
    enum class OpenResult {
        Opened,
        NoFileForText, // a directory, a FIFO with no reader, a device: nothing that can take a line
        Refused,       // any other file that cannot be opened for appending
    };

    // Opens `path` for appending; creates it when it does not exist.
    OpenResult open(const std::string& path);

    // The size of the file when it was opened.
    off_t sizeBefore() const { return st_.st_size; }

    // Appends `bytes` and flushes them to the disk. Throws FileError
    // (Failure::AppendWrite) when they cannot all be written; the file is then
    // cut back to its old length.
    void append(std::string_view bytes);

private:
    UniqueFd fd_;
    struct stat st_ {};
};

} // namespace textops
