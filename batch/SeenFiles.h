// SeenFiles: which file a path leads to, and the files a run has met, so that each is one operation.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <set>
#include <string>
#include <tuple>

namespace batch {

// Which file a path leads to, told two ways: its place (the device and inode
// of the folder it lies in, and its name there, every link resolved) and the
// file itself (its device and inode). A rewrite gives the name a new inode, so
// the place still tells the file after it was edited. Two names of one inode
// (hard links) are two places: a rewrite of one gives it a file of its own
// and leaves the other as it was, so for a replace each is a file to edit;
// an append writes the inode itself, which both names then show.
struct FileIdentity {
    bool known = false; // the inode
    dev_t dev = 0;
    ino_t ino = 0;
    bool placeKnown = false;
    dev_t folderDev = 0;
    ino_t folderIno = 0;
    std::string name;
};

// A path named by the caller, links followed unless `followLink` is false:
// unknown when it is not there, not a regular file or a link not followed
// (what the path is, is then told by the file's check).
FileIdentity identityOfPath(const std::string& path, bool followLink = true);

// The file a link `name` in the folder open at `folder` leads to, `target`
// its status.
FileIdentity identityThroughLink(int folder, const std::string& name, const struct stat& target);

// The inode of the file `name` in the folder open at `folder` (not through a
// link), added to `id`; left unknown when it cannot be looked at.
void addInode(FileIdentity& id, int folder, const std::string& name);

// The files a run has met, so that each is one operation a run however many
// paths lead to it. Used by one thread.
class SeenFiles {
public:
    // True the first time a file is met, by its place, and with `byInode` by
    // its inode too; what is unknown of it is always new.
    bool firstTime(const FileIdentity& id, bool byInode);

private:
    std::set<std::tuple<dev_t, ino_t, std::string>> seen_; // a file by "" as its name, a place by its name
};

} // namespace batch
