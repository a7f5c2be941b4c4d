/*
 * Reads and writes whole files by exact bytes, stats paths, lists folders and builds filler text
 * for the tests. Every failing system call throws std::runtime_error carrying strerror(errno)
 * through fail(), so a broken setup stops the test instead of passing silently.
 */
#include "tests/textops/FileBytes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

std::string readBytes(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("open " + path);
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            fail("read " + path);
        }
        if (got == 0)
            break;
        bytes.append(buf, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    // O_TRUNC replaces any old content. The loop resumes after partial writes until every byte is
    // out.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("open " + path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            fail("write " + path);
        }
        done += static_cast<std::size_t>(w);
    }
    // The close result is checked too, so an error reported only at close still throws.
    if (::close(fd) != 0)
        fail("close " + path);
}

struct stat statOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        fail("stat " + path);
    return st;
}

struct stat lstatOf(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        fail("lstat " + path);
    return st;
}

std::set<std::string> entriesOf(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        fail("opendir " + folder);
    // A std::set, so the names come back sorted with no duplicates, which lets tests compare whole
    // folder listings with ==.
    std::set<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.insert(name);
    }
    ::closedir(dir);
    return names;
}

std::string fillerLines(std::size_t size)
{
    // GBK text and ASCII, so that a block boundary can fall inside a two-byte character.
    static const std::string line = "filler \xD6\xD0\xCE\xC4 line 0123456789\r\n";
    if (size < 2)
        throw std::invalid_argument("fillerLines: size below 2");
    // A first line of padding makes the whole lines after it end exactly at `size`.
    const std::size_t pad = (size - 2) % line.size();
    std::string text(pad, 'p');
    text += "\r\n";
    text.reserve(size);
    while (text.size() < size)
        text += line;
    return text;
}
