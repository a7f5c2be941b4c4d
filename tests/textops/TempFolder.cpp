/*
 * Makes a fresh, uniquely named folder under `base`, else TMPDIR, else /tmp, and with `enter`
 * works in it while keeping a handle to the old directory. The destructor returns there first,
 * then removes the folder with everything in it.
 */
#include "tests/textops/TempFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

TempFolder::TempFolder(bool enter, const std::string& base)
{
    std::string root = base;
    if (root.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        root = tmp && *tmp ? tmp : "/tmp";
    }
    // mkdtemp replaces the trailing XXXXXX in place, so it needs this writable, NUL-terminated
    // copy.
    std::string pattern = root + "/tarn-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        fail("mkdtemp " + pattern);
    path_ = buf.data();
    if (enter) {
        previousDir_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (previousDir_ < 0)
            fail("open .");
        if (::chdir(path_.c_str()) != 0)
            fail("chdir " + path_);
    }
}

TempFolder::~TempFolder()
{
    if (previousDir_ >= 0) {
        // A destructor cannot report; a test that goes on in the wrong folder
        // would show it at its next file check.
        if (::fchdir(previousDir_) != 0)
            std::perror("fchdir");
        ::close(previousDir_);
    }
    // Errors go into `ec`, so the destructor never throws.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}
