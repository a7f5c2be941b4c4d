/*
 * Tells which file a path leads to in two ways and remembers which of them a run has met. One way
 * is the file's inode and the other is its place: the folder's inode plus the name, with links
 * resolved. Each builder leaves a part unknown when a lookup fails. firstTime counts an unknown
 * part as new, so a failed lookup never makes a file look as if it were met before.
 */
#include "batch/SeenFiles.h"

#include <fcntl.h>

#include <cstdlib>
#include <memory>

#include "textops/base/FileSystem.h"


namespace batch {

namespace {

// The place of the file a path leads to, every link resolved.
void placeOf(const std::string& path, FileIdentity& id)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        return;
    const std::string resolved = real.get();
    const std::size_t slash = resolved.rfind('/');
    // A result of "/" or one with no name after its last slash has nothing to record, so the place
    // stays unknown.
    if (slash == std::string::npos || slash + 1 == resolved.size())
        return;
    struct stat folder {};
    // For a file directly under the root the slash is at 0, and the folder to look at is "/"
    // itself.
    if (::stat(slash == 0 ? "/" : resolved.substr(0, slash).c_str(), &folder) != 0)
        return;
    id.placeKnown = true;
    id.folderDev = folder.st_dev;
    id.folderIno = folder.st_ino;
    id.name = resolved.substr(slash + 1);
}

bool fileOf(const struct stat& st, FileIdentity& id)
{
    if (!S_ISREG(st.st_mode))
        return false;
    id.known = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    return true;
}

} // namespace

FileIdentity identityOfPath(const std::string& path, bool followLink)
{
    FileIdentity id;
    struct stat st {};
    // With followLink false, a symbolic link fails the regular-file check in fileOf and the whole
    // identity comes back unknown.
    if ((followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0 || !fileOf(st, id))
        return {};
    placeOf(path, id);
    return id;
}

FileIdentity identityThroughLink(int folder, const std::string& name, const struct stat& target)
{
    FileIdentity id;
    if (!fileOf(target, id))
        return {};
    // Where the link leads: the folder's own path, as the kernel knows it, and the name.
    placeOf("/proc/self/fd/" + std::to_string(folder) + "/" + name, id);
    return id;
}

void addInode(FileIdentity& id, int folder, const std::string& name)
{
    struct stat st {};
    // The status is of the name itself; a link is not a regular file, so it leaves id as it was.
    if (textops::FileSystem::current().fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        fileOf(st, id);
}

bool SeenFiles::firstTime(const FileIdentity& id, bool byInode)
{
    // Both lines always run, so a place is recorded even when its inode was met before. The empty
    // name keeps inode entries apart from place entries, whose names are never empty.
    const bool newFile = !byInode || !id.known || seen_.emplace(id.dev, id.ino, std::string()).second;
    const bool newPlace = !id.placeKnown || seen_.emplace(id.folderDev, id.folderIno, id.name).second;
    return newFile && newPlace;
}

} // namespace batch
