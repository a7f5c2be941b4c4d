#include "textops/TextFileEditor.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "textops/ByteSearch.h"
#include "textops/FileSystem.h"
#include "textops/FoldedAnchor.h"
#include "textops/InterruptCleanup.h"
#include "textops/IoError.h"
#include "textops/LineReplacer.h"
#include "textops/MbText.h"
#include "textops/Messages.h"
#include "textops/RawLineReader.h"
#include "textops/TextWriter.h"

using textops::FileSystem;
using textops::IoError;

namespace {

const char kWorkFileName[] = "tempKiv.txt";

// Owns a file descriptor. The destructor closes it without looking at the
// result: it only runs on paths that already report a failure, or on a file
// that was only read.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            FileSystem::current().close(fd_);
        fd_ = fd;
    }
    // Closes and reports a failed close, which can be the first sign of a
    // write that never reached the disk.
    void closeChecked()
    {
        const int fd = fd_;
        fd_ = -1;
        if (FileSystem::current().close(fd) != 0)
            throw IoError("close", errno);
    }

private:
    int fd_ = -1;
};

// Removes a file when the scope ends, unless released first, and also when
// the process is told to stop meanwhile.
class RemoveOnExit {
public:
    RemoveOnExit() = default;
    ~RemoveOnExit()
    {
        if (!path_.empty())
            FileSystem::current().unlink(path_.c_str()); // best effort: the operation already failed or finished
    }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;
    void arm(std::string path)
    {
        path_ = std::move(path);
        onSignal_.set(path_);
    }
    void release()
    {
        path_.clear();
        onSignal_.clear();
    }

private:
    std::string path_;
    textops::InterruptCleanup onSignal_;
};

// Opens a file for reading without ever blocking (a FIFO with no writer would
// otherwise hold the tool) and checks that it is a regular file.
// Returns -1 when it cannot be opened or is not a regular file (then
// `notRegular` is set).
int openRegularForReading(const std::string& path, struct stat& st, bool& notRegular)
{
    FileSystem& fs = FileSystem::current();
    notRegular = false;
    const int fd = fs.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
    if (fd < 0)
        return -1;
    if (fs.fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        notRegular = true;
        fs.close(fd);
        return -1;
    }
    return fd;
}

// True when the file starts with a UTF-16 byte-order mark.
bool startsWithUtf16Mark(int fd)
{
    unsigned char head[2];
    ssize_t got;
    do {
        got = FileSystem::current().pread(fd, head, 2, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        throw IoError("read", errno);
    return got == 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
}

// Creates the work file in the current directory: "tempKiv.txt", or, when that
// name is taken, the first free "tempKivN.txt". Created exclusively, so that no
// existing file (and no symbolic link) is ever opened, emptied or removed.
int createWorkFile(std::string& name)
{
    for (int n = 0; n < 10000; ++n) {
        name = n == 0 ? std::string(kWorkFileName) : "tempKiv" + std::to_string(n) + ".txt";
        const int fd = FileSystem::current().open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

std::string resolvePath(const std::string& path)
{
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string resolved(real);
        std::free(real);
        return resolved;
    }
    return path;
}

std::string directoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Makes a rename in `dir` durable. Some file systems refuse fsync on a
// directory; the rename itself has already happened, so that is not an error.
void syncDirectory(const std::string& dir)
{
    FileSystem& fs = FileSystem::current();
    const int fd = fs.open(dir.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd >= 0) {
        fs.fsync(fd);
        fs.close(fd);
    }
}

// Gives the new file the old one's extended attributes (access control
// lists among them), owner, group and permission bits, as far as we may.
void copyOwnerAndMode(int fd, const std::string& from, const struct stat& st)
{
    FileSystem& fs = FileSystem::current();
    // Extended attributes are copied where the file system and our rights
    // allow; one that cannot be set (a security label, say) is left out.
    const ssize_t listSize = ::listxattr(from.c_str(), nullptr, 0);
    if (listSize > 0) {
        std::vector<char> names(static_cast<std::size_t>(listSize));
        const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
        for (ssize_t i = 0; got > 0 && i < got; i += static_cast<ssize_t>(std::strlen(names.data() + i)) + 1) {
            const char* name = names.data() + i;
            const ssize_t valueSize = ::getxattr(from.c_str(), name, nullptr, 0);
            if (valueSize < 0)
                continue;
            std::vector<char> value(static_cast<std::size_t>(valueSize) + 1);
            const ssize_t len = ::getxattr(from.c_str(), name, value.data(), value.size());
            if (len >= 0)
                ::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(len), 0);
        }
    }
    if (::geteuid() == 0) {
        if (fs.fchown(fd, st.st_uid, st.st_gid) != 0)
            throw IoError("fchown", errno);
    } else {
        // Without root the file stays ours, but it keeps its group when we
        // belong to it; otherwise it takes our group, as any new file would.
        fs.fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    }
    // After fchown, since a change of owner clears the set-user-id bits.
    if (fs.fchmod(fd, st.st_mode & 07777) != 0)
        throw IoError("fchmod", errno);
}

void syncFile(int fd)
{
    if (FileSystem::current().fsync(fd) != 0)
        throw IoError("fsync", errno);
}

// Start of the line that holds `pos`: just after the last line end in [p, pos).
const char* lineStartBefore(const char* p, const char* pos)
{
    const std::size_t n = static_cast<std::size_t>(pos - p);
    const char* lf = static_cast<const char*>(::memrchr(p, '\n', n));
    const char* from = lf ? lf + 1 : p;
    if (const void* cr = ::memrchr(from, '\r', static_cast<std::size_t>(pos - from)))
        return static_cast<const char*>(cr) + 1;
    return from;
}

// Where the raw line that starts at `p` ends: one past its line end (LF, the
// LF of CR LF, or a CR alone), or `end` for a final line without one.
const char* rawLineEnd(const char* p, const char* end)
{
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* limit = lf ? static_cast<const char*>(lf) : end;
    if (const void* hit = std::memchr(p, '\r', static_cast<std::size_t>(limit - p))) {
        const char* cr = static_cast<const char*>(hit);
        return (cr + 1 < end && cr[1] == '\n') ? cr + 2 : cr + 1;
    }
    return lf ? static_cast<const char*>(lf) + 1 : end;
}

// Finds, in a block of raw lines, where a match can start: the search text
// itself when case matters, else a place where the text upper-cased begins
// with it, looked for by its least common character. A search text that holds
// a line end can only be met by looking at every line (its line end is not the
// same on disk), so then every line is a candidate.
class CandidateFinder {
public:
    CandidateFinder(std::string_view needle, bool matchCase, const textops::CodePage& cp)
        : cp_(cp), matchCase_(matchCase), needle_(needle), search_(needle), anchor_(needle, cp),
          everyLine_(needle.empty() || needle.find_first_of("\r\n") != std::string_view::npos)
    {
    }

    bool everyLine() const { return everyLine_; }

    void newBlock(const char* end) { end_ = end; }

    // First possible match start at or after p, or end_.
    const char* next(const char* p)
    {
        if (everyLine_)
            return p;
        if (matchCase_) {
            const char* hit = search_.find(p, static_cast<std::size_t>(end_ - p));
            return hit ? hit : end_;
        }
        for (;;) {
            const std::size_t n = static_cast<std::size_t>(end_ - p);
            if (n < needle_.size())
                return end_;
            const std::size_t at = anchor_.next(p, n, 0);
            if (at >= n)
                return end_;
            if (foldedMatchAt(p + at))
                return p + at;
            p += at + 1;
        }
    }

private:
    // Whether the text from `c`, upper-cased, begins with the needle. A pair
    // that is no character counts as a match: the line then goes to the
    // replacer, which rejects it.
    bool foldedMatchAt(const char* c) const
    {
        const std::string_view text(c, static_cast<std::size_t>(end_ - c));
        return textops::foldedPrefix(text, needle_, cp_) != textops::FoldedPrefix::NoMatch;
    }

    const textops::CodePage& cp_;
    bool matchCase_;
    std::string needle_;
    textops::ByteSearch search_;
    textops::FoldedAnchor anchor_;
    bool everyLine_;
    const char* end_ = nullptr;
};

// The text-mode form of the raw line [p, e): its CR LF is one LF. `buffer`
// holds it when it differs from the bytes on disk.
std::string_view textModeLine(const char* p, const char* e, std::string& buffer)
{
    if (e - p >= 2 && e[-1] == '\n' && e[-2] == '\r') {
        buffer.assign(p, static_cast<std::size_t>(e - p - 2));
        buffer.push_back('\n');
        return buffer;
    }
    return std::string_view(p, static_cast<std::size_t>(e - p));
}

bool isSpaceByte(unsigned char b)
{
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
}

} // namespace

CTextFileEditor::CTextFileEditor(textops::MessageSink& sink, const textops::CodePage& cp) : m_sink(sink), m_cp(cp) {}

CTextFileEditor::~CTextFileEditor() = default;

std::int64_t CTextFileEditor::ReplaceInLine(std::string& line, std::string find, std::string replace, int matchCase)
{
    textops::LineReplacer replacer(find, replace, matchCase != 0, m_cp);
    return replacer.apply(line);
}

std::int64_t CTextFileEditor::ReplaceInFile(std::string path, std::string find, std::string replace, int matchCase)
{
    m_nCount = 0;
    m_bFailed = false;
    m_strWorkFile = kWorkFileName;
    m_strLine.clear();
    const std::string_view findText = textops::asText(find);
    const std::string_view replaceText = textops::asText(replace);
    if (findText.empty())
        return 0;

    FileSystem& fs = FileSystem::current();
    auto fail = [this](const char* message) -> std::int64_t {
        m_sink.message(message);
        m_bFailed = true;
        m_nCount = 0;
        return 0;
    };

    struct stat st {};
    bool notRegular = false;
    Fd target(openRegularForReading(path, st, notRegular));
    if (!target.valid())
        return fail(textops::messages::kUnableToOpen);

    enum class Phase { Reading, Writing, Committing } phase = Phase::Reading;
    try {
        if (startsWithUtf16Mark(target.get()))
            return fail(textops::messages::kUtf16File);

        // A stop signal between creating the work file and registering it for
        // removal would leave it behind: hold such signals back meanwhile.
        Fd work;
        RemoveOnExit removeWork;
        {
            sigset_t stops, previous;
            sigemptyset(&stops);
            for (int sig : {SIGINT, SIGTERM, SIGHUP})
                sigaddset(&stops, sig);
            ::pthread_sigmask(SIG_BLOCK, &stops, &previous);
            work.reset(createWorkFile(m_strWorkFile));
            if (work.valid())
                removeWork.arm(m_strWorkFile);
            ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        }
        if (!work.valid())
            return fail(textops::messages::kWorkFileFailed);

        // Upper-casing the search text may reject it: only now, once both
        // files are open, as when the first line is processed.
        textops::LineReplacer replacer(findText, replaceText, matchCase != 0, m_cp);
        CandidateFinder candidates(replacer.foldedFind(), matchCase != 0, m_cp);
        textops::RawLineReader reader(target.get());
        textops::TextWriter writer(work.get());
        writer.startWritebackEvery(std::uint64_t{8} << 20);
        std::string piece;

        // One line in text mode (its line end included) goes through the
        // replacer. A NUL byte is data that no text holds: it splits the line
        // into texts of their own and is written back between them.
        auto finishLine = [&](std::string_view line) {
            for (;;) {
                const void* nul = std::memchr(line.data(), '\0', line.size());
                const std::size_t len = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()) : line.size();
                piece.assign(line.data(), len);
                m_nCount += replacer.apply(piece);
                phase = Phase::Writing;
                writer.write(piece);
                if (!nul)
                    break;
                writer.put('\0');
                phase = Phase::Reading;
                line.remove_prefix(len + 1);
            }
            phase = Phase::Reading;
        };

        for (;;) {
            const std::string_view block = reader.next();
            if (block.empty())
                break;
            const char* p = block.data();
            const char* end = p + block.size();
            candidates.newBlock(end);
            while (p < end) {
                // Whole lines before the first possible match go out as they
                // are on disk, but for a lone LF, which becomes CR LF.
                const char* cand = candidates.next(p);
                const char* lineStart = cand == end ? end : lineStartBefore(p, cand);
                if (lineStart > p) {
                    const std::string_view plain(p, static_cast<std::size_t>(lineStart - p));
                    if (matchCase == 0 && textops::hasInvalidPair(plain, m_cp))
                        throw std::invalid_argument("no character of the code page");
                    phase = Phase::Writing;
                    writer.writeDiskLines(plain);
                    phase = Phase::Reading;
                    p = lineStart;
                }
                if (p == end)
                    break;
                const char* e = rawLineEnd(p, end);
                finishLine(textModeLine(p, e, m_strLine));
                p = e;
            }
        }
        m_strLine.clear();
        target.reset();

        if (m_nCount == 0)
            return 0; // the work file is removed; the named file was never opened for writing

        // Replace the named file as a whole: it holds either its old bytes or
        // all of its new bytes, whatever happens.
        phase = Phase::Writing;
        writer.flush();
        syncFile(work.get());
        phase = Phase::Committing;
        const std::string resolved = resolvePath(path);
        const std::string dir = directoryOf(resolved);
        // The file is replaced by renaming, which only asks for a writable
        // folder; but a file that may not be written (read-only, immutable)
        // must not change either. Opening it for writing, without emptying
        // it, asks exactly that.
        {
            Fd probe(fs.open(resolved.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY, 0));
            if (!probe.valid())
                return fail(textops::messages::kNotWritable);
        }
        struct stat workSt {};
        if (fs.fstat(work.get(), &workSt) != 0)
            throw IoError("fstat", errno);
        copyOwnerAndMode(work.get(), resolved, st);
        work.closeChecked();
        bool renamed = false;
        if (workSt.st_dev == st.st_dev) {
            if (fs.rename(m_strWorkFile.c_str(), resolved.c_str()) == 0) {
                renamed = true;
                removeWork.release();
            } else if (errno != EXDEV) {
                throw IoError("rename", errno);
            }
            // EXDEV: two mounts of one file system, which a rename cannot cross either.
        }
        if (!renamed) {
            // Another file system: a rename cannot cross it, so copy the work
            // file beside the named file first and rename that copy.
            Fd in(fs.open(m_strWorkFile.c_str(), O_RDONLY | O_NOCTTY, 0));
            if (!in.valid())
                throw IoError("open", errno);
            std::string copyName;
            Fd copy;
            std::random_device rd;
            for (int attempt = 0; attempt < 100 && !copy.valid(); ++attempt) {
                copyName = dir + "/.tempKiv-" + std::to_string(rd()) + ".tmp";
                copy.reset(fs.open(copyName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600));
                if (!copy.valid() && errno != EEXIST)
                    break;
            }
            if (!copy.valid())
                throw IoError("open", errno);
            RemoveOnExit removeCopy;
            removeCopy.arm(copyName);
            std::vector<char> buf(1 << 20);
            for (;;) {
                ssize_t got = fs.read(in.get(), buf.data(), buf.size());
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    throw IoError("read", errno);
                if (got == 0)
                    break;
                textops::writeAll(copy.get(), buf.data(), static_cast<std::size_t>(got));
            }
            copyOwnerAndMode(copy.get(), resolved, st);
            syncFile(copy.get());
            copy.closeChecked();
            if (fs.rename(copyName.c_str(), resolved.c_str()) != 0)
                throw IoError("rename", errno);
            removeCopy.release();
        }
        syncDirectory(dir);
        return m_nCount;
    } catch (const textops::ReplaceLimitError&) {
        return fail(textops::messages::kNeverEnds);
    } catch (const IoError&) {
        switch (phase) {
        case Phase::Reading:
            return fail(textops::messages::kReadFailed);
        case Phase::Writing:
            return fail(textops::messages::kWorkFileFailed);
        case Phase::Committing:
            return fail(textops::messages::kReplaceFailed);
        }
        return fail(textops::messages::kReplaceFailed);
    }
}

int CTextFileEditor::AppendLine(std::string path, std::string content, int onlyIfAbsent, int matchCase)
{
    m_nCount = 0;
    m_bFailed = false;
    m_strLine.clear();
    FileSystem& fs = FileSystem::current();
    const std::string_view text = textops::asText(content);
    auto fail = [this](const char* message) {
        m_sink.message(message);
        m_bFailed = true;
        m_nCount = 0;
        return 0;
    };

    // The key that lines are compared with; it is never trimmed.
    std::string key(text);
    if (matchCase == 0)
        textops::upper(key, m_cp);
    const std::size_t keyLen = textops::lengthWithoutLoneLead(key, m_cp);

    bool utf16Checked = false;
    if (onlyIfAbsent != 0) {
        struct stat st {};
        bool notRegular = false;
        Fd in(openRegularForReading(path, st, notRegular));
        if (!in.valid()) {
            // A file that cannot be read is still appended to (a missing one
            // is created); one that is there but is no regular file gets nothing.
            if (notRegular)
                return fail(textops::messages::kUnableToOpen);
            m_sink.message(textops::messages::kUnableToOpen);
        } else {
            bool present = false;
            try {
                if (startsWithUtf16Mark(in.get()))
                    return fail(textops::messages::kUtf16File);
                utf16Checked = true;

                std::string lineBuf;
                // Tests one line in text mode, its line end included: equal to
                // the key as it is, or once trailing white space is removed.
                auto testLine = [&](std::string_view line, bool validate) {
                    if (!line.empty() && std::memchr(line.data(), '\0', line.size())) {
                        // A NUL byte is not part of a line's text.
                        lineBuf.clear();
                        for (char c : line)
                            if (c != '\0')
                                lineBuf.push_back(c);
                        line = lineBuf;
                    }
                    if (validate && matchCase == 0 && textops::hasInvalidPair(line, m_cp))
                        throw std::invalid_argument("no character of the code page");
                    if (present || line.size() < keyLen)
                        return;
                    if (line.size() > keyLen + 1) {
                        // Trimming leaves at least the bytes before the trailing
                        // white-space bytes; too long then, whatever the characters.
                        std::size_t j = line.size();
                        while (j > 0 && isSpaceByte(static_cast<unsigned char>(line[j - 1])))
                            --j;
                        if (j > keyLen + 1)
                            return;
                    }
                    std::string s(line);
                    if (matchCase == 0)
                        textops::upper(s, m_cp);
                    if (textops::equal(key, s, m_cp))
                        present = true;
                    textops::trimRightSpace(s, m_cp);
                    if (textops::equal(key, s, m_cp))
                        present = true;
                };
                auto testRawLine = [&](const char* p, const char* e, bool validate) {
                    testLine(textModeLine(p, e, m_strLine), validate);
                };

                // A line can only equal the key if it starts with the key's first
                // characters: look for those, as a fixed-string search does, and
                // test only the lines that start with them.
                CandidateFinder candidates(std::string_view(key.data(), keyLen), matchCase != 0, m_cp);
                textops::RawLineReader reader(in.get());
                for (;;) {
                    const std::string_view block = reader.next();
                    if (block.empty())
                        break;
                    const char* p = block.data();
                    const char* end = p + block.size();
                    // A NUL byte is no part of a line's text, so a line that
                    // holds one can equal the key without holding its bytes in
                    // a row: such a block has every line tested on its own.
                    const bool hasNul = std::memchr(p, '\0', block.size()) != nullptr;
                    // Ignoring case upper-cases every line, which rejects a pair
                    // that is no character wherever it stands. On disk a line
                    // end is CR LF instead of LF; a lead byte pairs with either
                    // as badly, so the block can be checked as it is.
                    if (matchCase == 0 && !hasNul && textops::hasInvalidPair(block, m_cp))
                        throw std::invalid_argument("no character of the code page");
                    if (present) {
                        if (matchCase != 0)
                            break; // nothing later can change the answer
                        if (!hasNul)
                            continue;
                    }
                    if (hasNul || candidates.everyLine()) {
                        while (p < end) {
                            const char* e = rawLineEnd(p, end);
                            testRawLine(p, e, hasNul);
                            p = e;
                        }
                        continue;
                    }
                    candidates.newBlock(end);
                    const char* from = p;
                    while (from < end) {
                        const char* c = candidates.next(from);
                        if (c == end)
                            break;
                        if (c == p || c[-1] == '\n' || c[-1] == '\r') {
                            const char* e = rawLineEnd(c, end);
                            testRawLine(c, e, false);
                            from = e;
                        } else {
                            from = c + 1;
                        }
                    }
                }
                // The final line is tested too when it is empty.
                if (reader.endsWithLineEnd())
                    testLine(std::string_view("", 0), false); // a real pointer: memchr must never get a null one
                m_strLine.clear();
            } catch (const IoError&) {
                return fail(textops::messages::kReadFailed);
            }
            if (present)
                return 0;
        }
    }

    // The append: CR LF, the content as typed, CR LF, in one write.
    std::string bytes = "\r\n";
    for (char c : text) {
        if (c == '\n')
            bytes += "\r\n";
        else
            bytes += c;
    }
    bytes += "\r\n";

    Fd out(fs.open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY, 0666));
    if (!out.valid()) {
        // A FIFO with no reader, a directory: not a file that can take a line.
        if (errno == ENXIO || errno == EISDIR)
            return fail(textops::messages::kUnableToOpen);
        // Any other file that cannot be opened gets no message of its own
        // (one was shown if it could not be read either), but it is a failure.
        m_bFailed = true;
        return 0;
    }
    struct stat st {};
    if (fs.fstat(out.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail(textops::messages::kUnableToOpen);
    try {
        if (!utf16Checked && st.st_size >= 2) {
            struct stat rst {};
            bool unused = false;
            Fd in(openRegularForReading(path, rst, unused));
            if (in.valid() && startsWithUtf16Mark(in.get()))
                return fail(textops::messages::kUtf16File);
        }
    } catch (const IoError&) {
        return fail(textops::messages::kReadFailed);
    }

    // Either every byte is appended or none: a short or failed write, or a
    // failed flush to the disk, cuts the file back to its old length.
    try {
        textops::writeAll(out.get(), bytes.data(), bytes.size());
        syncFile(out.get());
    } catch (const IoError&) {
        fs.ftruncate(out.get(), st.st_size); // best effort: the failure is reported either way
        return fail(textops::messages::kAppendFailed);
    }
    // The bytes are on the disk once fsync succeeded: a close that fails now
    // changes nothing about them, so it is not reported as a failure.
    FileSystem::current().close(out.release());
    m_nCount = 1;
    return 1;
}
