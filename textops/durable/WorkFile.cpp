// WorkFile: the file a rewrite writes the new content to, made where no one else can swap it, and removed unless it takes the file's place.
#include "textops/durable/WorkFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "textops/base/FileError.h"
#include "textops/base/FileSystem.h"
#include "textops/durable/FolderEntry.h"
#include "textops/durable/WorkFileNames.h"

namespace textops {

namespace {

constexpr int kWorkFileNames = 10000;

// Where the many-file form starts looking for a free name: its files wait for
// their group with their work files, hundreds in one folder, and each would
// otherwise try every name taken before it.
std::atomic<unsigned> nextManyFileName{0};

// Creates a work file in `folder`: "tempKiv.txt", or, when that name is taken,
// the first free "tempKivN.txt", looking from the `first` name on. Created
// exclusively, so that no existing file (and no symbolic link) is ever
// opened, emptied or removed.
int createWorkFile(int folder, std::string& name, int first)
{
    for (int k = 0; k < kWorkFileNames; ++k) {
        name = workFileName((first + k) % kWorkFileNames);
        const int fd = FileSystem::current().openat(folder, name.c_str(),
                                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// True when no other user can rename, replace or remove entries of the
// folder open at `fd`: it is ours or root's, and neither its group nor others
// may write it. Only such a current folder may hold a work file; in any other
// one, someone could put a file of theirs under the work file's name while it
// is written, and the rename would then give them the file.
bool folderIsPrivate(int fd)
{
    struct stat st {};
    if (FileSystem::current().fstat(fd, &st) != 0)
        return false;
    return (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

void WorkFile::create(const TargetFile& target, bool besideFileFirst)
{
    FileSystem& fs = FileSystem::current();
    // A signal between creating the work file and registering it for removal
    // would leave it behind: hold such signals back meanwhile.
    SignalsHeldBack held;
    const int first = besideFileFirst ? static_cast<int>(nextManyFileName++ % kWorkFileNames) : 0;
    auto inCurrentFolder = [&] {
        currentFolder_.reset(fs.open(".", O_PATH | O_DIRECTORY, 0));
        if (currentFolder_.valid() && folderIsPrivate(currentFolder_.get())) {
            fd_.reset(createWorkFile(currentFolder_.get(), name_, first));
            folder_ = currentFolder_.get();
            displayName_ = name_;
        }
    };
    auto inFilesFolder = [&] {
        fd_.reset(createWorkFile(target.folder(), name_, first));
        folder_ = target.folder();
        displayName_ = (target.folderPath() == "/" ? "" : target.folderPath()) + "/" + name_;
    };
    if (besideFileFirst) {
        inFilesFolder();
        if (!fd_.valid())
            inCurrentFolder();
    } else {
        inCurrentFolder();
        // The current folder may be one we cannot write ("/", a launcher's):
        // the file's own folder serves as well.
        if (!fd_.valid())
            inFilesFolder();
    }
    if (!fd_.valid())
        fail(Failure::WorkFile, "open", errno);
    exists_ = true;
    if (fs.fstat(fd_.get(), &stat_) != 0)
        fail(Failure::WorkFile, "fstat", errno);
    onSignal_.set(folder_, name_);
}

bool WorkFile::nameHoldsIt() const
{
    return nameHolds(folder_, name_, stat_);
}

void WorkFile::renamed()
{
    exists_ = false;
    onSignal_.clear();
}

void WorkFile::discard()
{
    fd_.reset();
    if (exists_) {
        // Best effort: nothing is made of the work file.
        if (nameHoldsIt())
            FileSystem::current().unlinkat(folder_, name_.c_str(), 0);
        exists_ = false;
    }
    onSignal_.clear();
}

} // namespace textops
