#include "batch/FileWalker.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "batch/GitIgnore.h"
#include "textops/base/Reads.h"
#include "textops/base/FileSystem.h"
#include "textops/durable/WorkFileNames.h"

namespace batch {

namespace {

std::string joined(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

unsigned char typeOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return DT_DIR;
    if (S_ISREG(mode))
        return DT_REG;
    if (S_ISLNK(mode))
        return DT_LNK;
    return DT_UNKNOWN + 100; // anything else: special
}

bool isSpecial(unsigned char type)
{
    return type != DT_DIR && type != DT_REG && type != DT_LNK;
}

void markSkipped(FileWalker::Entry& entry, SkipReason reason, int error = 0)
{
    entry.kind = FileWalker::Entry::Kind::Skipped;
    entry.reason = reason;
    entry.error = error;
}

} // namespace

// What the rules have found out about an entry of a folder.
struct FileWalker::Found {
    std::string below; // the path below the named folder, for globs
    std::string real;  // absolute, for the ignore rules
    unsigned char type = DT_UNKNOWN; // a DT_ value; for a followed link, its target's
    bool isLink = false;
    bool viaLink = false; // a link followed: `target` is what it leads to
    struct stat target {};
    int error = 0;         // errno, when it cannot be looked at
    bool leftOut = false;  // left out by the `excludes` or `includes` globs, not told
};

bool FileWalker::excluded(const std::string& name, const std::string& below, bool isFolder)
{
    const int caseFlag = selection_.globsIgnoreCase ? FNM_CASEFOLD : 0;
    auto matches = [&](const std::string& glob) {
        const bool byPath = glob.find('/') != std::string::npos;
        return ::fnmatch(glob.c_str(), byPath ? below.c_str() : name.c_str(), (byPath ? FNM_PATHNAME : 0) | caseFlag) == 0;
    };
    // A file's name is held against every include glob not yet matched, so
    // that one that matches nothing can be told; an excluded file counts too,
    // as the glob did match it.
    bool included = selection_.includes.empty();
    if (!isFolder) {
        for (std::size_t k = 0; k < selection_.includes.size(); ++k) {
            if ((included && includeMatched_[k]) || !matches(selection_.includes[k]))
                continue;
            included = true;
            includeMatched_[k] = true;
        }
    }
    if (std::any_of(selection_.excludes.begin(), selection_.excludes.end(), matches))
        return true;
    return !isFolder && !included;
}

std::vector<std::string> FileWalker::unmatchedIncludes() const
{
    std::vector<std::string> unmatched;
    for (std::size_t k = 0; k < selection_.includes.size(); ++k) {
        if (!includeMatched_[k])
            unmatched.push_back(selection_.includes[k]);
    }
    return unmatched;
}

bool FileWalker::readFolder(Frame& frame, int parent, const std::string& name, bool followLink, int& error)
{
    textops::FileSystem& fs = textops::FileSystem::current();
    auto fd = std::make_shared<textops::UniqueFd>(
        fs.openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW), 0));
    if (!fd->valid()) {
        error = errno;
        return false;
    }
    struct stat st {};
    if (fs.fstat(fd->get(), &st) != 0) {
        error = errno;
        return false;
    }
    frame.dev = st.st_dev;
    frame.ino = st.st_ino;
    frame.items.clear();
    entries_.resize(64 * 1024);
    for (;;) {
        const ssize_t got = fs.getdents(fd->get(), entries_.data(), entries_.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            return false;
        }
        if (got == 0)
            break;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const auto* e = reinterpret_cast<const struct dirent64*>(entries_.data() + at);
            at += e->d_reclen;
            const std::string entry = e->d_name;
            if (entry == "." || entry == "..")
                continue;
            frame.items.push_back({entry, e->d_type});
        }
    }
    std::sort(frame.items.begin(), frame.items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
    frame.fd = std::move(fd);
    return true;
}

bool FileWalker::walk(const std::string& path, const std::string& shown, const Visit& visit)
{
    Entry entry;
    entry.path = shown.empty() ? path : shown;
    entry.named = true;
    struct stat st {};
    // Named paths are followed through links.
    if (::stat(path.c_str(), &st) != 0) {
        entry.kind = Entry::Kind::Failed;
        entry.error = errno;
        return visit(entry);
    }
    if (!S_ISDIR(st.st_mode)) {
        entry.identity = identityOfPath(path);
        return visit(entry); // a file, or something checkFile() tells apart
    }
    Frame root;
    root.shown = shown;
    if (!textops::resolvedPath(path, root.real)) {
        entry.kind = Entry::Kind::Failed;
        entry.error = errno;
        return visit(entry);
    }
    if (git_ != nullptr) {
        std::string problem;
        root.repo = git_->repositoryOf(root.real, false, problem);
        if (!problem.empty()) {
            Entry notice;
            notice.kind = Entry::Kind::Notice;
            notice.path = entry.path;
            notice.message = "git ignore rules not applied: " + problem;
            if (!visit(notice))
                return false;
        }
        // Named, so taken: and below it git would ignore everything.
        if (root.repo != nullptr && git_->ignored(root.repo, root.real, true))
            root.repo = nullptr;
    }
    int error = 0;
    if (!readFolder(root, AT_FDCWD, path, true, error)) {
        entry.kind = Entry::Kind::Failed;
        entry.error = error;
        return visit(entry);
    }
    return walkFolder(std::move(root), visit);
}

bool FileWalker::lookAt(int folder, const Item& item, Found& found)
{
    textops::FileSystem& fs = textops::FileSystem::current();
    found.type = item.type;
    if (found.type == DT_UNKNOWN) {
        struct stat st {};
        if (fs.fstatat(folder, item.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            found.error = errno;
            return false;
        }
        found.type = typeOf(st.st_mode);
    }
    found.isLink = found.type == DT_LNK;
    if (found.isLink && selection_.follow) {
        if (fs.fstatat(folder, item.name.c_str(), &found.target, 0) != 0) {
            found.error = errno; // a link to nothing
            return false;
        }
        found.type = typeOf(found.target.st_mode);
        found.viaLink = true;
    }
    return true;
}

bool FileWalker::isBackupName(const std::string& name) const
{
    return backupSuffix_ && name.size() > backupSuffix_->size() &&
           name.compare(name.size() - backupSuffix_->size(), std::string::npos, *backupSuffix_) == 0;
}

std::optional<SkipReason> FileWalker::skipReason(const Frame& frame, const Item& item, Found& found)
{
    if (item.name == ".git")
        return SkipReason::Git;
    if (!lookAt(frame.fd->get(), item, found))
        return SkipReason::Unreadable;
    const bool isFolder = found.type == DT_DIR;
    if (excluded(item.name, found.below, isFolder)) {
        found.leftOut = true;
        return std::nullopt;
    }
    if (!selection_.hidden && item.name[0] == '.')
        return SkipReason::Hidden;
    if (found.isLink && !found.viaLink)
        return SkipReason::Link;
    if (!isFolder && textops::isWorkFileName(item.name))
        return SkipReason::WorkFile;
    if (!isFolder && isBackupName(item.name))
        return SkipReason::Backup;
    if (git_ != nullptr && frame.repo != nullptr && git_->ignored(frame.repo, found.real, isFolder))
        return SkipReason::Ignored;
    if (isSpecial(found.type))
        return SkipReason::Special;
    return std::nullopt;
}

void FileWalker::makeFileEntry(Entry& entry, const Frame& frame, const Item& item, const Found& found)
{
    entry.kind = Entry::Kind::File;
    entry.folder = frame.fd;
    entry.name = item.name;
    if (found.viaLink) {
        entry.identity = identityThroughLink(frame.fd->get(), item.name, found.target);
    } else {
        // Its place is known without a call; its inode is looked up
        // only where it counts (textops' appends).
        entry.identity.placeKnown = true;
        entry.identity.folderDev = frame.dev;
        entry.identity.folderIno = frame.ino;
        entry.identity.name = item.name;
    }
}

bool FileWalker::openChild(Frame& child, const std::vector<Frame>& stack, const Item& item, const Found& found,
                           Entry& entry)
{
    const Frame& frame = stack.back();
    const int folder = frame.fd->get();
    child.shown = entry.path;
    child.real = found.real;
    child.below = found.below;
    child.repo = frame.repo;
    int error = 0;
    if (!readFolder(child, folder, item.name, found.viaLink, error)) {
        struct stat now {};
        if (!found.viaLink && (error == ELOOP || error == ENOTDIR) &&
            textops::FileSystem::current().fstatat(folder, item.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(now.st_mode)) {
            markSkipped(entry, SkipReason::Link); // a link put in its place since it was listed: not followed
        } else {
            // Its files would go unedited without a word: a failure of the run.
            entry.kind = Entry::Kind::Failed;
            entry.error = error;
        }
        return false;
    }
    if (found.viaLink) {
        // A link back to a folder being walked: the folder as opened,
        // not as it was looked at, is what counts.
        const bool loop = std::any_of(stack.begin(), stack.end(), [&](const Frame& f) {
            return f.dev == child.dev && f.ino == child.ino;
        });
        if (loop) {
            markSkipped(entry, SkipReason::Link);
            return false;
        }
    }
    if (git_ != nullptr)
        takeOwnRules(child);
    return true;
}

void FileWalker::takeOwnRules(Frame& child)
{
    // A work tree of its own (a nested repository, a submodule) has its own rules.
    const bool ownTree = std::any_of(child.items.begin(), child.items.end(),
                                     [](const Item& i) { return i.name == ".git"; });
    if (ownTree) {
        std::string problem;
        if (git_repository* nested = git_->repositoryOf(child.real, true, problem))
            child.repo = nested;
    }
}

bool FileWalker::walkFolder(Frame root, const Visit& visit)
{
    std::vector<Frame> stack;
    stack.push_back(std::move(root));
    bool going = true; // false once `visit` ended the walk
    while (going && !stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.items.size()) {
            stack.pop_back();
            continue;
        }
        const Item item = frame.items[frame.next++];
        Entry entry;
        entry.path = joined(frame.shown, item.name);
        Found found;
        found.below = joined(frame.below, item.name);
        found.real = joined(frame.real, item.name);
        if (const std::optional<SkipReason> reason = skipReason(frame, item, found)) {
            markSkipped(entry, *reason, found.error);
            going = visit(entry);
            continue;
        }
        if (found.leftOut)
            continue;
        if (found.type != DT_DIR) {
            makeFileEntry(entry, frame, item, found);
            going = visit(entry);
            continue;
        }
        Frame child;
        if (!openChild(child, stack, item, found, entry)) {
            going = visit(entry);
            continue;
        }
        stack.push_back(std::move(child)); // `frame` is not used after this
    }
    return going;
}

} // namespace batch
