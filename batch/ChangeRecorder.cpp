#include "batch/ChangeRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace batch {

namespace {

// Changes kept for a file before they are spilled, in bytes of text.
constexpr std::size_t kSpillAt = 1 << 20;

// The number of lines of the file at `path` and its last line when that has
// no line end (an append then ends it first). Nothing when it cannot be read.
void lastLine(const std::string& path, std::uint64_t& lines, std::string& unended)
{
    lines = 0;
    unended.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buf[1 << 16];
    bool lastWasCr = false;
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // a read error: the change's place is then only a guess
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buf[i];
            if (c == '\n') {
                if (!lastWasCr)
                    ++lines;
                unended.clear();
            } else if (c == '\r') {
                ++lines;
                unended.clear();
            } else {
                unended += c;
            }
            lastWasCr = c == '\r';
        }
    }
    ::close(fd); // only read
    if (!unended.empty())
        ++lines;
}

} // namespace

Change appendedChange(const std::string& path, std::string_view bytes)
{
    std::uint64_t lines = 0;
    std::string unended;
    lastLine(path, lines, unended);
    Change change;
    if (!unended.empty() && !bytes.empty() && (bytes.front() == '\n' || bytes.front() == '\r')) {
        // The file's last line had no line end: the append gives it one.
        change.line = lines;
        change.before = unended;
        change.after = unended;
        change.after += bytes;
    } else {
        change.line = lines + 1;
        change.after = bytes;
    }
    return change;
}

ChangeRecorder::ChangeRecorder(std::string path, std::function<void(FileChanges&)> spill)
    : path_(std::move(path)), spill_(std::move(spill))
{
}

void ChangeRecorder::add(const textops::Encoding& enc, Change change)
{
    changes_.encoding = &enc;
    bytes_ += change.before.size() + change.after.size();
    changes_.changes.push_back(std::move(change));
    if (spill_ && bytes_ >= kSpillAt) {
        spill_(changes_);
        changes_.changes.clear();
        bytes_ = 0;
    }
}

void ChangeRecorder::lineChanged(const textops::Encoding& enc, std::uint64_t number, std::string_view before,
                                 std::string_view after)
{
    add(enc, Change{number, std::string(before), std::string(after)});
}

void ChangeRecorder::appended(const textops::Encoding& enc, std::string_view bytes)
{
    add(enc, appendedChange(path_, bytes));
}

} // namespace batch
