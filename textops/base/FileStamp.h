// FileStamp: which file a name held and how it stood, to tell later that it was changed or replaced.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

namespace textops {

// Which file a name held and how it stood when an operation opened it: what
// tells, at a later operation, that the file was changed or replaced since.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since the epoch

    static FileStamp of(const struct stat& st)
    {
        FileStamp s;
        s.device = st.st_dev;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.modifiedNs = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
        return s;
    }

    // False for a stamp of no file (an operation that never opened one).
    bool known() const { return size >= 0; }

    bool operator==(const FileStamp&) const = default;
};

} // namespace textops
