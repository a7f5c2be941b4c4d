#include "textops/FileAppend.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "textops/FileError.h"
#include "textops/MbText.h"
#include "textops/OutcomeOf.h"
#include "textops/durable/FileOpening.h"
#include "textops/durable/SafeAppend.h"
#include "textops/durable/TargetFile.h"
#include "textops/durable/UniqueFd.h"
#include "textops/encoding/FileEncoding.h"
#include "textops/encoding/LineEnds.h"
#include "textops/search/CandidateFinder.h"
#include "textops/search/LineScanner.h"

namespace textops {

namespace {

// Whether a line of the file equals the key (the content, upper-cased when
// case is ignored): as it is, or once its trailing white space is removed.
class PresenceCheck {
public:
    PresenceCheck(std::string_view key, bool matchCase, const Encoding& enc)
        : key_(key), keyLen_(lengthWithoutLoneLead(key, enc)), matchCase_(matchCase), enc_(enc),
          lengthsKept_(matchCase || enc.upperKeepsLength())
    {
    }

    std::string_view keyPrefix() const { return std::string_view(key_.data(), keyLen_); }
    bool present() const { return present_; }

    // Tests one line in text mode, its line end included. With `validate`,
    // ignoring case also checks the line for bytes that are no character.
    void test(std::string_view line, bool validate)
    {
        if (!line.empty() && std::memchr(line.data(), '\0', line.size())) {
            // A NUL byte is not part of a line's text.
            withoutNul_.clear();
            for (char c : line)
                if (c != '\0')
                    withoutNul_.push_back(c);
            line = withoutNul_;
        }
        if (validate && !matchCase_ && hasInvalidCharacter(line, enc_))
            rejectCharacter();
        if (present_)
            return;
        // Where upper-casing keeps lengths, a line's length tells much.
        if (lengthsKept_ && line.size() < keyLen_)
            return;
        if (lengthsKept_ && line.size() > keyLen_ + 1) {
            // Trimming leaves at least the bytes before the trailing
            // white-space bytes; too long then, whatever the characters.
            std::size_t j = line.size();
            while (j > 0 && isSpaceByte(static_cast<unsigned char>(line[j - 1])))
                --j;
            if (j > keyLen_ + 1)
                return;
        }
        std::string s(line);
        if (!matchCase_)
            upper(s, enc_);
        if (equal(key_, s, enc_))
            present_ = true;
        trimRightSpace(s, enc_);
        if (equal(key_, s, enc_))
            present_ = true;
    }

private:
    std::string key_;
    std::size_t keyLen_;
    bool matchCase_;
    const Encoding& enc_;
    bool lengthsKept_;
    bool present_ = false;
    std::string withoutNul_;
};

// Reads the whole file for a line equal to the key. Throws FileError when a
// read fails, std::invalid_argument as upper-casing would.
bool isPresent(int fd, PresenceCheck& check, bool matchCase, const FileEncoding& fileEncoding, Progress* progress,
               std::uint64_t total)
{
    const Encoding& enc = *fileEncoding.encoding;
    std::uint64_t done = 0;
    bool first = true;
    std::string lineBuffer;
    // A line can only equal the key if it starts with the key's first
    // characters: look for those, as a fixed-string search does, and test
    // only the lines that start with them.
    CandidateFinder candidates(check.keyPrefix(), matchCase, enc);
    auto nextCandidate = [&](const char* p, const char* end) { return candidates.next(p, end); };
    LineScanner scanner(fd, LineScanner::Where::LineStart);
    for (;;) {
        std::string_view block = scanner.nextBlock();
        if (block.empty())
            break;
        reportRead(progress, done, block.size(), total);
        if (first)
            block.remove_prefix(std::min(fileEncoding.bomLength, block.size())); // no part of the first line
        first = false;
        checkBlock(block, fileEncoding);
        // A NUL byte is no part of a line's text, so a line that holds one
        // can equal the key without holding its bytes in a row: such a block
        // has every line tested on its own.
        const bool hasNul = std::memchr(block.data(), '\0', block.size()) != nullptr;
        // Ignoring case upper-cases every line, which rejects bytes that are
        // no character wherever they stand. On disk a line end is CR LF
        // instead of LF; a lead byte pairs with either as badly, so the block
        // can be checked as it is, unless it was checked against its encoding already.
        if (!matchCase && !hasNul && fileEncoding.check == FileEncoding::Check::None && hasInvalidCharacter(block, enc))
            rejectCharacter();
        if (check.present()) {
            if (matchCase)
                break; // nothing later can change the answer
            if (!hasNul)
                continue;
        }
        auto testLine = [&](const char* p, const char* e, bool validate) {
            check.test(crLfAsLf(p, e, lineBuffer), validate);
        };
        if (hasNul || candidates.everyLine()) {
            LineScanner::eachLine(block, [&](const char* p, const char* e) { testLine(p, e, hasNul); });
            continue;
        }
        scanner.scan(
            block, nextCandidate, [](std::string_view) {},
            [&](const char* p, const char* e, const char*) { testLine(p, e, false); });
    }
    // The final line is tested too when it is empty.
    if (scanner.endsWithLineEnd())
        check.test(std::string_view("", 0), false); // a real pointer: memchr must never get a null one
    return check.present();
}

// Code page 936: CR LF, the content as typed (each LF of it as CR LF), CR LF.
std::string textModeAppend(std::string_view text)
{
    std::string bytes = "\r\n";
    for (char c : text) {
        if (c == '\n')
            bytes += "\r\n";
        else
            bytes += c;
    }
    bytes += "\r\n";
    return bytes;
}

// How a file ends: with a line end or not, and the last line end it has
// (LF when it has none). Reads backwards from the end. Throws FileError.
void lastLineEnd(int fd, off_t size, std::size_t bomLength, bool& endsWithLineEnd, std::string& lineEnd)
{
    lineEnd = "\n";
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

// A UTF-8 file: the content as the file's new last line, with the file's own
// line end (each LF of the content too), and a line end before it when the
// file's last line has none.
std::string ownLineEndAppend(std::string_view text, bool endsWithLineEnd, const std::string& lineEnd)
{
    std::string bytes = endsWithLineEnd ? "" : lineEnd;
    for (char c : text) {
        if (c == '\n')
            bytes += lineEnd;
        else
            bytes += c;
    }
    bytes += lineEnd;
    return bytes;
}

// The bytes that the append adds to the file of `size` bytes that `target`
// holds open (read when `readable`), under the file's line-end policy.
// Throws FileError.
std::string appendedBytes(const TargetFile& target, bool readable, off_t size, std::string_view text,
                          const FileEncoding& fileEncoding)
{
    if (fileEncoding.lineEnds() == LineEnds::StoreLfAsCrLf)
        return textModeAppend(text);
    bool endsWithLineEnd = true;
    std::string lineEnd = "\n";
    if (readable)
        lastLineEnd(target.fd(), size, fileEncoding.bomLength, endsWithLineEnd, lineEnd);
    return ownLineEndAppend(text, endsWithLineEnd, lineEnd);
}

// The append, once: `target` is resolved (when `resolved`) and not open.
// Sets `notice` when the file could not be read for the presence check and
// the append goes on. Sets `raced` and returns nothing when a missing file,
// to be created for an append only if absent, was created by another
// program first.
Outcome appendOnce(TargetFile& target, bool resolved, int resolveError, std::string_view content, bool onlyIfAbsent,
                   bool matchCase, const FileOptions& options, const Encoding*& encoding, Failure& notice, bool& raced)
{
    // The file as it is now, when it can be read: its encoding, and whether
    // the content is in it. It stays open, and locked, until the line is
    // written.
    bool readable = false;
    int readError = resolveError;
    if (resolved) {
        readable = target.open(O_RDONLY | O_NONBLOCK, 0, options.progress);
        readError = errno;
    }
    const bool missing = !readable && !target.notRegular() && readError == ENOENT;
    FileEncoding fileEncoding;
    if (readable) {
        fileEncoding = chooseEncoding(target.fd(), options);
    } else {
        // A file that is missing (or cannot be read) is taken in the encoding
        // chosen, else as the tool's own.
        fileEncoding.encoding =
            options.fixedEncoding != nullptr ? options.fixedEncoding : &encodingFor(options.encoding);
    }
    encoding = fileEncoding.encoding;
    const Encoding& enc = *encoding;
    const std::string text = textForFile(content, options, enc);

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
            if (isPresent(target.fd(), check, matchCase, fileEncoding, options.progress,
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
        options.preview->appended(enc, appendedBytes(target, readable, target.stat().st_size, text, fileEncoding));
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
    if (!readable && out.sizeBefore() >= 2) {
        // Not read before (it could not be): at least no UTF-16 file gets text.
        UniqueFd again(target.openAt(O_RDONLY | O_NONBLOCK, 0));
        if (again.valid() && target.isSameFile(again.get()) && startsWithUtf16Mark(again.get()))
            throw FileError(Failure::Utf16File, "", 0);
    }
    out.append(appendedBytes(target, readable, out.sizeBefore(), text, fileEncoding));
    return Outcome::made(1);
}

Outcome appendUnchecked(const std::string& path, std::string_view content, bool onlyIfAbsent, bool matchCase,
                        const FileOptions& options, const Encoding*& encoding, Failure& notice)
{
    // The file is read, checked and appended to as one file, locked against
    // other Tarns meanwhile.
    TargetFile target(path);
    const bool resolved = target.resolve();
    const int resolveError = errno;
    bool raced = false;
    Outcome o = appendOnce(target, resolved, resolveError, content, onlyIfAbsent, matchCase, options, encoding,
                           notice, raced);
    if (!raced)
        return o;
    // A missing file that another program created before we did is read and
    // checked after all; a second such race is a failure.
    target.close();
    notice = Failure::None;
    o = appendOnce(target, resolved, resolveError, content, onlyIfAbsent, matchCase, options, encoding, notice, raced);
    if (raced) {
        notice = Failure::None;
        throw FileError(Failure::AppendOpen, "open", EEXIST);
    }
    return o;
}

} // namespace

Outcome appendLine(const std::string& path, std::string_view content, bool onlyIfAbsent, bool matchCase,
                   const FileOptions& options)
{
    const Encoding* encoding = nullptr;
    Failure notice = Failure::None;
    Outcome outcome = outcomeOf(
        [&] { return appendUnchecked(path, asText(content), onlyIfAbsent, matchCase, options, encoding, notice); });
    outcome.notice = notice;
    if (outcome.encoding == nullptr)
        outcome.encoding = encoding;
    return outcome;
}

} // namespace textops
