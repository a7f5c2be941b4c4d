// FolderEntry: what the durable file unit asks of an entry of a folder: whether a name still holds a file, and a rename made durable.
#include "textops/durable/FolderEntry.h"

#include <fcntl.h>

#include "textops/base/FileSystem.h"

namespace textops {

bool nameHolds(int folder, const std::string& name, const struct stat& st)
{
    struct stat now {};
    if (FileSystem::current().fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

void syncFolder(int folder)
{
    FileSystem& fs = FileSystem::current();
    const int fd = fs.openat(folder, ".", O_RDONLY | O_DIRECTORY, 0);
    if (fd >= 0) {
        fs.fsync(fd);
        fs.close(fd);
    }
}

} // namespace textops
