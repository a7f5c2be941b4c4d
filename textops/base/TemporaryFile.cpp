// unnamedTemporaryFile(): a temporary file without a name in $TMPDIR (else /tmp), through the file-system seam.
#include "textops/base/TemporaryFile.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "textops/base/FileError.h"
#include "textops/base/FileSystem.h"

namespace textops {

std::string temporaryFolder()
{
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

UniqueFd unnamedTemporaryFile(Failure failure)
{
    FileSystem& fs = FileSystem::current();
    const std::string folder = temporaryFolder();
    UniqueFd file(fs.open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600));
    if (file.valid())
        return file;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        fail(failure, "open", errno);
    // A file system without unnamed files: a fresh name, removed at once.
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + "/tarn-" + std::to_string(rd()) + ".tmp";
        file = UniqueFd(fs.open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!file.valid() && errno == EEXIST)
            continue;
        if (!file.valid())
            fail(failure, "open", errno);
        if (fs.unlinkat(AT_FDCWD, name.c_str(), 0) != 0)
            fail(failure, "unlink", errno);
        return file;
    }
    fail(failure, "open", EEXIST);
}

} // namespace textops
