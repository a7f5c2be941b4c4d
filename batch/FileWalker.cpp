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

} // namespace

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

bool FileWalker::walkFolder(Frame root, const Visit& visit)
{
    textops::FileSystem& fs = textops::FileSystem::current();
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
        const int folder = frame.fd->get();
        const std::string real = joined(frame.real, item.name);
        const std::string below = joined(frame.below, item.name);
        auto skip = [&](SkipReason reason, int error = 0) {
            entry.kind = Entry::Kind::Skipped;
            entry.reason = reason;
            entry.error = error;
            going = visit(entry);
        };

        if (item.name == ".git") {
            skip(SkipReason::Git);
            continue;
        }
        unsigned char type = item.type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (fs.fstatat(folder, item.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                skip(SkipReason::Unreadable, errno);
                continue;
            }
            type = typeOf(st.st_mode);
        }
        const bool isLink = type == DT_LNK;
        bool viaLink = false;
        struct stat target {};
        if (isLink && selection_.follow) {
            if (fs.fstatat(folder, item.name.c_str(), &target, 0) != 0) {
                skip(SkipReason::Unreadable, errno); // a link to nothing
                continue;
            }
            type = typeOf(target.st_mode);
            viaLink = true;
        }
        const bool isFolder = type == DT_DIR;
        if (excluded(item.name, below, isFolder))
            continue;
        if (!selection_.hidden && item.name[0] == '.') {
            skip(SkipReason::Hidden);
            continue;
        }
        if (isLink && !viaLink) {
            skip(SkipReason::Link);
            continue;
        }
        if (!isFolder && textops::isWorkFileName(item.name)) {
            skip(SkipReason::WorkFile);
            continue;
        }
        if (!isFolder && backupSuffix_ && item.name.size() > backupSuffix_->size() &&
            item.name.compare(item.name.size() - backupSuffix_->size(), std::string::npos,
                              *backupSuffix_) == 0) {
            skip(SkipReason::Backup);
            continue;
        }
        if (git_ != nullptr && frame.repo != nullptr && git_->ignored(frame.repo, real, isFolder)) {
            skip(SkipReason::Ignored);
            continue;
        }
        if (isSpecial(type)) {
            skip(SkipReason::Special);
            continue;
        }
        if (!isFolder) {
            entry.kind = Entry::Kind::File;
            entry.folder = frame.fd;
            entry.name = item.name;
            if (viaLink) {
                entry.identity = identityThroughLink(folder, item.name, target);
            } else {
                // Its place is known without a call; its inode is looked up
                // only where it counts (textops' appends).
                entry.identity.placeKnown = true;
                entry.identity.folderDev = frame.dev;
                entry.identity.folderIno = frame.ino;
                entry.identity.name = item.name;
            }
            going = visit(entry);
            continue;
        }

        Frame child;
        child.shown = entry.path;
        child.real = real;
        child.below = below;
        child.repo = frame.repo;
        int error = 0;
        if (!readFolder(child, folder, item.name, viaLink, error)) {
            struct stat now {};
            if (!viaLink && (error == ELOOP || error == ENOTDIR) &&
                fs.fstatat(folder, item.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(now.st_mode)) {
                skip(SkipReason::Link); // a link put in its place since it was listed: not followed
            } else {
                // Its files would go unedited without a word: a failure of the run.
                entry.kind = Entry::Kind::Failed;
                entry.error = error;
                going = visit(entry);
            }
            continue;
        }
        if (viaLink) {
            // A link back to a folder being walked: the folder as opened,
            // not as it was looked at, is what counts.
            const bool loop = std::any_of(stack.begin(), stack.end(), [&](const Frame& f) {
                return f.dev == child.dev && f.ino == child.ino;
            });
            if (loop) {
                skip(SkipReason::Link);
                continue;
            }
        }
        if (git_ != nullptr) {
            // A work tree of its own (a nested repository, a submodule) has its own rules.
            const bool ownTree = std::any_of(child.items.begin(), child.items.end(),
                                             [](const Item& i) { return i.name == ".git"; });
            if (ownTree) {
                std::string problem;
                if (git_repository* nested = git_->repositoryOf(child.real, true, problem))
                    child.repo = nested;
            }
        }
        stack.push_back(std::move(child)); // `frame` is not used after this
    }
    return going;
}

} // namespace batch
