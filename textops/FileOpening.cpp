#include "textops/FileOpening.h"

#include <fcntl.h>

#include <cerrno>

#include "textops/FileSystem.h"
#include "textops/IoError.h"

namespace textops {

int openRegularForReading(const std::string& path, struct stat& st, bool& notRegular)
{
    FileSystem& fs = FileSystem::current();
    notRegular = false;
    const int fd = fs.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
    if (fd < 0)
        return -1;
    if (fs.fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        notRegular = true;
        fs.close(fd);
        return -1;
    }
    return fd;
}

bool startsWithUtf16Mark(int fd)
{
    unsigned char head[2];
    ssize_t got;
    do {
        got = FileSystem::current().pread(fd, head, 2, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        throw IoError("read", errno);
    return got == 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
}

} // namespace textops
