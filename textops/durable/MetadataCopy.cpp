// MetadataCopy: a new file given the old one's metadata: inode flags, extended attributes and access list, owner, group and mode.
#include "textops/durable/MetadataCopy.h"

#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "textops/base/FileError.h"
#include "textops/base/FileSystem.h"

namespace textops {

namespace {

#if defined(__linux__)
// The inode flags that chattr(1) lets an owner set on a file, which a new file
// can carry over: secure deletion, undelete, compression, synchronous
// updates, no dump, no access time, data journalling, no tail merging, no
// copy on write, no compression. Immutable and append-only are left out: such
// a file is never rewritten.
constexpr int kCarriedFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL | FS_NOATIME_FL |
                              FS_JOURNAL_DATA_FL | FS_NOTAIL_FL | FS_NOCOW_FL | FS_NOCOMP_FL;
#else
constexpr int kCarriedFlags = 0;
#endif

// The names of a file's extended attributes; none where it has none or the
// file system keeps none.
std::vector<std::string> attributeNames(int fd)
{
    FileSystem& fs = FileSystem::current();
    std::vector<std::string> names;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = fs.flistxattr(fd, nullptr, 0);
        if (size <= 0)
            return names;
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t got = fs.flistxattr(fd, list.data(), list.size());
        if (got < 0 && errno == ERANGE)
            continue; // one was added meanwhile
        for (ssize_t i = 0; i < got; i += static_cast<ssize_t>(std::strlen(list.data() + i)) + 1)
            names.emplace_back(list.data() + i);
        return names;
    }
    return names;
}

// The value of an attribute; false when it cannot be read.
bool attributeValue(int fd, const std::string& name, std::vector<char>& value)
{
    FileSystem& fs = FileSystem::current();
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = fs.fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<std::size_t>(size) + 1);
        const ssize_t got = fs.fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

// The extended attributes that hold a file's access control lists.
bool isAccessList(const std::string& name)
{
    return name.rfind("system.posix_acl_", 0) == 0;
}

// A file's capabilities, which the kernel clears when the file's owner or
// content changes: set last, once the new file has its owner.
constexpr char kCapabilities[] = "security.capability";

// Attributes that the kernel computes for a file of its own (an integrity
// hash of the content, a signature over the file's metadata): the old file's
// would be wrong for the new one, which gets its own.
bool isComputed(const std::string& name)
{
    return name == "security.ima" || name == "security.evm";
}

// Attributes the new file must hold as the old one did, else it is refused:
// the access control list (a new file takes its folder's default list, which
// would let others in that the old file kept out) and the security
// attributes (a security label, the capabilities a program runs with).
// Others that cannot be set (a trusted attribute, without the privilege) are
// left as they are.
bool mustCarry(const std::string& name)
{
    return isAccessList(name) || name.rfind("security.", 0) == 0;
}

// Sets one attribute of the new file to the old one's value. Fails as
// `failure` where it must be carried and cannot, unless the new file holds
// that very value already (a label its folder handed it).
void setAttribute(int to, const std::string& name, const std::vector<char>& value, Failure failure)
{
    if (FileSystem::current().fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0 || !mustCarry(name))
        return;
    const int error = errno;
    std::vector<char> now;
    if (!isAccessList(name) && attributeValue(to, name, now) && now == value)
        return;
    fail(failure, "fsetxattr", error);
}

// Gives the new file exactly the old one's extended attributes, as far as we
// may, but for the capabilities, which are set after the owner. True when the
// old file has capabilities. Fails as `failure`.
bool copyAttributes(int to, int from, Failure failure)
{
    FileSystem& fs = FileSystem::current();
    const std::vector<std::string> old = attributeNames(from);
    bool capabilities = false;
    for (const std::string& name : old) {
        if (name == kCapabilities)
            capabilities = true;
        std::vector<char> value;
        if (name == kCapabilities || isComputed(name) || !attributeValue(from, name, value))
            continue;
        setAttribute(to, name, value, failure);
    }
    for (const std::string& name : attributeNames(to)) {
        if (isComputed(name) || std::find(old.begin(), old.end(), name) != old.end())
            continue;
        if (fs.fremovexattr(to, name.c_str()) != 0 && errno != ENODATA && isAccessList(name))
            fail(failure, "fremovexattr", errno);
    }
    return capabilities;
}

} // namespace

void copyFlags(int to, int from)
{
    FileSystem& fs = FileSystem::current();
    int oldFlags = 0;
    int newFlags = 0;
    if (fs.getFlags(from, &oldFlags) != 0 || fs.getFlags(to, &newFlags) != 0)
        return;
    const int wanted = (newFlags & ~kCarriedFlags) | (oldFlags & kCarriedFlags);
    if (wanted != newFlags)
        fs.setFlags(to, wanted); // best effort: a flag that only a privileged user may set stays off
}

void copyOwnerAndMode(int to, const TargetFile& from, Failure failure)
{
    FileSystem& fs = FileSystem::current();
    const struct stat& st = from.stat();
    const bool capabilities = copyAttributes(to, from.fd(), failure);
    if (::geteuid() == 0) {
        if (fs.fchown(to, st.st_uid, st.st_gid) != 0)
            fail(failure, "fchown", errno);
    } else {
        // Without root the file stays ours, but it keeps its group when we
        // belong to it; otherwise it takes our group, as any new file would.
        fs.fchown(to, static_cast<uid_t>(-1), st.st_gid);
    }
    // After fchown, since a change of owner clears the set-user-id bits; and
    // after the access list, whose mask it sets from the group bits.
    if (fs.fchmod(to, st.st_mode & 07777) != 0)
        fail(failure, "fchmod", errno);
    // Last, since a change of owner clears them.
    std::vector<char> value;
    if (capabilities && attributeValue(from.fd(), kCapabilities, value))
        setAttribute(to, kCapabilities, value, failure);
}

} // namespace textops
