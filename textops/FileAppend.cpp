// appendLine(): append a line to a file unless it is present, whole or not at all.
#include "textops/FileAppend.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "textops/base/FileError.h"
#include "textops/MbText.h"
#include "textops/OutcomeOf.h"
#include "textops/PresenceCheck.h"
#include "textops/pass/UnifiedHunks.h"
#include "textops/base/Reads.h"
#include "textops/durable/SafeAppend.h"
#include "textops/durable/TargetFile.h"
#include "textops/base/UniqueFd.h"
#include "textops/encoding/FileEncoding.h"
#include "textops/encoding/LineEnds.h"
#include "textops/encoding/TextSource.h"
#include "textops/encoding/Utf16.h"

namespace textops {

namespace {

// How a file ends: with a line end or not, and the last line end it has
// (empty when it has none). Reads backwards from the end. Throws FileError.
void lastLineEnd(int fd, off_t size, std::size_t bomLength, bool& endsWithLineEnd, std::string& lineEnd)
{
    lineEnd.clear();
    endsWithLineEnd = static_cast<std::size_t>(size) <= bomLength; // nothing to end
    char buf[4096];
    off_t end = size;
    bool last = true;
    while (end > static_cast<off_t>(bomLength)) {
        const off_t from = std::max(static_cast<off_t>(bomLength), end - static_cast<off_t>(sizeof buf) + 1);
        // One byte more than needed before, to tell CR LF from LF.
        const off_t readFrom = from > 0 ? from - 1 : 0;
        const std::size_t want = static_cast<std::size_t>(end - readFrom);
        if (readAt(fd, buf, want, readFrom) < want)
            return; // the file got shorter meanwhile; what was found stands
        const std::size_t skip = static_cast<std::size_t>(from - readFrom);
        if (last) {
            const char c = buf[want - 1];
            endsWithLineEnd = c == '\n' || c == '\r';
            last = false;
        }
        for (std::size_t k = want; k > skip; --k) {
            const char c = buf[k - 1];
            if (c == '\r') {
                lineEnd = "\r";
                return;
            }
            if (c == '\n') {
                lineEnd = (k - 1 > 0 && buf[k - 2] == '\r') ? "\r\n" : "\n";
                return;
            }
        }
        end = from;
    }
}

// The same for a UTF-16 file, whose line ends are 16-bit units: `lineEnd`
// is given in UTF-8, as the pass reads the file. `bomBytes` is the length of
// its mark on disk.
void lastLineEndUtf16(int fd, off_t size, std::size_t bomBytes, Utf16Order order, bool& endsWithLineEnd,
                      std::string& lineEnd)
{
    lineEnd.clear();
    const off_t start = static_cast<off_t>(bomBytes);
    endsWithLineEnd = size <= start; // nothing to end
    const bool be = order == Utf16Order::Be;
    unsigned char buf[4096];
    off_t end = size - (size - start) % 2;
    bool last = true;
    while (end > start) {
        const off_t from = std::max(start, end - static_cast<off_t>(sizeof buf));
        const std::size_t want = static_cast<std::size_t>(end - from);
        if (readAt(fd, reinterpret_cast<char*>(buf), want, from) < want)
            return; // the file got shorter meanwhile; what was found stands
        if (last) {
            const unsigned u = utf16Unit(buf + want - 2, be);
            endsWithLineEnd = u == '\n' || u == '\r';
            last = false;
        }
        for (std::size_t k = want; k >= 2; k -= 2) {
            const unsigned u = utf16Unit(buf + k - 2, be);
            if (u == '\r') {
                lineEnd = "\r";
                return;
            }
            if (u == '\n') {
                // The unit before it tells CR LF from LF; it may lie before this read.
                unsigned char before[2];
                const off_t at = from + static_cast<off_t>(k) - 4;
                bool cr = false;
                if (k >= 4)
                    cr = utf16Unit(buf + k - 4, be) == '\r';
                else if (at >= start && readAt(fd, reinterpret_cast<char*>(before), 2, at) == 2)
                    cr = utf16Unit(before, be) == '\r';
                lineEnd = cr ? "\r\n" : "\n";
                return;
            }
        }
        end = from;
    }
}

// The content as a line of the file, after its last line: each LF of the
// content and the line ends around it are the file's own last line end.
std::string appendedLine(std::string_view text, AppendedLine shape, bool endsWithLineEnd, std::string_view lineEnd)
{
    std::string bytes = shape == AppendedLine::AfterLineEnd || !endsWithLineEnd ? std::string(lineEnd) : "";
    for (char c : text) {
        if (c == '\n')
            bytes += lineEnd;
        else
            bytes += c;
    }
    bytes += lineEnd;
    return bytes;
}

// The text that the append adds to the file of `size` bytes that `target`
// holds open (read when `readable`), as the file's encoding appends
// (textops/encoding/LineEnds.h); for a UTF-16 file in UTF-8, as its lines are
// read (onDisk() makes the file's bytes of it). Throws FileError.
std::string appendedText(const TargetFile& target, bool readable, off_t size, std::string_view text,
                         const FileEncoding& fileEncoding)
{
    const AppendedLine shape = appendedLineFor(*fileEncoding.encoding);
    bool endsWithLineEnd = true;
    std::string lineEnd;
    if (readable && fileEncoding.utf16)
        lastLineEndUtf16(target.fd(), size, fileEncoding.bomBytesOnDisk(), fileEncoding.utf16Order, endsWithLineEnd,
                         lineEnd);
    else if (readable)
        lastLineEnd(target.fd(), size, fileEncoding.bomLength, endsWithLineEnd, lineEnd);
    if (lineEnd.empty())
        lineEnd = defaultLineEnd(shape);
    return appendedLine(text, shape, endsWithLineEnd, lineEnd);
}

// The diff of appending `bytes` to the file that `target` holds open (when
// `readable`; else there is no file yet): the file is read through to number
// its lines and show the last ones.
FileDiff appendDiff(const TargetFile& target, bool readable, std::string_view bytes, const FileEncoding& fileEncoding)
{
    const Encoding& enc = *fileEncoding.encoding;
    int fd = readable ? target.fd() : -1;
    std::uint64_t size = readable ? static_cast<std::uint64_t>(target.stat().st_size) : 0;
    // A UTF-16 file is shown as its text in UTF-8, read from a copy of it.
    UniqueFd decoded;
    if (readable)
        fd = textByPosition(target.fd(), fileEncoding, decoded, size);
    UnifiedHunks hunks(fd);
    std::vector<char> buf(std::size_t{1} << 16);
    std::uint64_t at = 0;
    readPieces(fd, 0, size, buf, [&](std::string_view piece) {
        hunks.same(at, piece);
        at += piece.size();
    });
    hunks.changed(size, {}, bytes);
    FileDiff diff;
    diff.encoding = &enc;
    if (readable)
        diff.modified = target.stat().st_mtim;
    diff.hunks = hunks.finish(size);
    return diff;
}

// The appended text as the file's bytes.
std::string onDisk(std::string text, const FileEncoding& fileEncoding)
{
    return fileEncoding.utf16 ? utf8ToUtf16(text, fileEncoding.utf16Order) : text;
}

// The append, once: `target` is resolved (when `resolved`) and not open.
// Sets `notice` when the file could not be read for the presence check and
// the append goes on. Sets `raced` and returns nothing when a missing file,
// to be created for an append only if absent, was created by another
// program first. Sets `stamp` once the file is open.
Outcome appendOnce(TargetFile& target, bool resolved, int resolveError, std::string_view content, bool onlyIfAbsent,
                   bool matchCase, const FileOptions& options, FileEncoding& chosen, Failure& notice,
                   FileStamp& stamp, bool& raced)
{
    // The file as it is now, when it can be read: its encoding, and whether
    // the content is in it. It stays open, and locked, until the line is
    // written.
    bool readable = false;
    int readError = resolveError;
    if (resolved) {
        // A dry run shares its lock: it waits for no one while it holds it.
        readable = target.open(O_RDONLY | O_NONBLOCK, 0, options.progress,
                               options.preview != nullptr ? TargetFile::Lock::Shared : TargetFile::Lock::Exclusive);
        readError = errno;
    }
    const bool missing = !readable && !target.notRegular() && readError == ENOENT;
    // No descriptor left to read it with: that is no file that cannot be
    // read, to be appended to unchecked, but a failure of its own.
    if (!readable && (readError == EMFILE || readError == ENFILE))
        throw FileError(Failure::CannotOpen, "open", readError);
    if (readable)
        stamp = FileStamp::of(target.stat());
    // A file that an earlier look found must still be there, as it was then.
    if (options.expected && (missing || (readable && stamp != *options.expected)))
        throw FileError(Failure::Stale, "", 0);
    FileEncoding fileEncoding;
    if (readable) {
        fileEncoding = chooseEncoding(target.fd(), options.encodingSettings());
    } else {
        // A file that is missing (or cannot be read) is taken in the encoding
        // chosen, else as the tool's own.
        fileEncoding = encodingWithoutFile(options.encodingSettings());
    }
    chosen = fileEncoding;
    const Encoding& enc = *fileEncoding.encoding;
    const std::string text = textForFile(content, options.encodingSettings(), enc);

    // The key that lines are compared with; it is never trimmed.
    std::string key(text);
    if (!matchCase)
        upper(key, enc);

    if (onlyIfAbsent) {
        if (!readable) {
            // A missing file is created, after the message. One that is there
            // but cannot be read, or is no regular file, gets nothing: whether
            // it holds the line is unknown.
            if (!missing)
                throw FileError(Failure::CannotOpen, "open", target.notRegular() ? 0 : readError);
            notice = Failure::CannotOpen;
        } else {
            PresenceCheck check(key, matchCase, enc);
            if (check.inFile(target.fd(), fileEncoding, options.progress,
                             static_cast<std::uint64_t>(target.stat().st_size)))
                return Outcome::made(0);
        }
    } else if (readable) {
        // Nothing is appended to a file that is not what its start says.
        checkWhole(target.fd(), fileEncoding);
    }

    // A dry run: what would be appended, without opening the file for writing
    // or creating it.
    if (options.preview != nullptr) {
        if (!resolved)
            throw FileError(Failure::AppendOpen, "open", resolveError); // no folder to create it in
        // A UTF-16 file's diff is of its text in UTF-8, read from a copy.
        const std::string bytes = appendedText(target, readable, target.stat().st_size, text, fileEncoding);
        options.preview->fileDiff(appendDiff(target, readable, bytes, fileEncoding));
        return Outcome::made(1);
    }
    // The file that was read, unchanged since, or else the file by its name,
    // created (only created, when its absence was what the check found) and
    // locked now.
    SafeAppend out;
    SafeAppend::OpenResult opened = SafeAppend::OpenResult::Refused;
    int openError = resolveError;
    if (readable) {
        opened = out.openChecked(target);
        openError = errno;
    } else if (resolved) {
        opened = out.open(target, onlyIfAbsent, options.progress);
        openError = errno;
        if (onlyIfAbsent && opened == SafeAppend::OpenResult::Refused && openError == EEXIST) {
            raced = true;
            return {};
        }
    }
    switch (opened) {
    case SafeAppend::OpenResult::Opened:
        break;
    case SafeAppend::OpenResult::NoFileForText:
        throw FileError(Failure::CannotOpen, "", 0);
    case SafeAppend::OpenResult::Refused:
        // No box of its own in the dialog (one was shown if it could not be
        // read either), but it is a failure.
        throw FileError(Failure::AppendOpen, "open", openError);
    }
    if (!readable && !fileEncoding.utf16 && out.sizeBefore() >= 2) {
        // Not read before (it could not be): at least no UTF-16 file gets text.
        UniqueFd again(target.openAt(O_RDONLY | O_NONBLOCK, 0));
        if (again.valid() && target.isSameFile(again.get()) && startsWithUtf16Mark(again.get()))
            throw FileError(Failure::Utf16File, "", 0);
    }
    out.append(onDisk(appendedText(target, readable, out.sizeBefore(), text, fileEncoding), fileEncoding));
    return Outcome::made(1);
}

// The file is read, checked and appended to as one file, locked against
// other Tarns meanwhile.
Outcome appendUnchecked(TargetFile& target, std::string_view content, bool onlyIfAbsent, bool matchCase,
                        const FileOptions& options, FileEncoding& chosen, Failure& notice, FileStamp& stamp)
{
    const bool resolved = target.resolve();
    const int resolveError = errno;
    bool raced = false;
    Outcome o = appendOnce(target, resolved, resolveError, content, onlyIfAbsent, matchCase, options, chosen,
                           notice, stamp, raced);
    if (!raced)
        return o;
    // A missing file that another program created before we did is read and
    // checked after all; a second such race is a failure.
    target.close();
    notice = Failure::None;
    o = appendOnce(target, resolved, resolveError, content, onlyIfAbsent, matchCase, options, chosen, notice, stamp,
                   raced);
    if (raced) {
        notice = Failure::None;
        throw FileError(Failure::AppendOpen, "open", EEXIST);
    }
    return o;
}

Outcome appendTo(TargetFile& target, std::string_view content, bool onlyIfAbsent, bool matchCase,
                 const FileOptions& options)
{
    FileEncoding chosen;
    Failure notice = Failure::None;
    FileStamp stamp;
    Outcome outcome = outcomeOf([&] {
        return appendUnchecked(target, asText(content), onlyIfAbsent, matchCase, options, chosen, notice, stamp);
    });
    outcome.notice = notice;
    outcome.stamp = stamp;
    if (outcome.encoding == nullptr)
        outcome.encoding = chosen.encoding;
    if (chosen.utf16)
        outcome.utf16 = chosen.utf16Order;
    return outcome;
}

} // namespace

Outcome appendLine(const std::string& path, std::string_view content, bool onlyIfAbsent, bool matchCase,
                   const FileOptions& options)
{
    TargetFile target(path);
    return appendTo(target, content, onlyIfAbsent, matchCase, options);
}

Outcome appendLine(const FileAt& file, std::string_view content, bool onlyIfAbsent, bool matchCase,
                   const FileOptions& options)
{
    TargetFile target(file.folder, file.name, file.shown, file.followLink);
    return appendTo(target, content, onlyIfAbsent, matchCase, options);
}

} // namespace textops
