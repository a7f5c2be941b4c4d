#include "textops/FileAppend.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "textops/CandidateFinder.h"
#include "textops/FileOpening.h"
#include "textops/IoError.h"
#include "textops/LineScanner.h"
#include "textops/MbText.h"
#include "textops/SafeAppend.h"
#include "textops/UniqueFd.h"

namespace textops {

namespace {

struct CancelledError {};

[[noreturn]] void rejectCharacter()
{
    throw std::invalid_argument("no character of the encoding");
}

// Whether a line of the file equals the key (the content, upper-cased when
// case is ignored): as it is, or once its trailing white space is removed.
class PresenceCheck {
public:
    PresenceCheck(std::string_view key, bool matchCase, const Encoding& enc)
        : key_(key), keyLen_(lengthWithoutLoneLead(key, enc)), matchCase_(matchCase), enc_(enc)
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
        if (present_ || line.size() < keyLen_)
            return;
        if (line.size() > keyLen_ + 1) {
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
    bool present_ = false;
    std::string withoutNul_;
};

// Reads the whole file for a line equal to the key. Throws IoError when a
// read fails, std::invalid_argument as upper-casing would.
bool isPresent(int fd, PresenceCheck& check, bool matchCase, const Encoding& enc, Progress* progress,
               std::uint64_t total)
{
    std::uint64_t done = 0;
    std::string lineBuffer;
    // A line can only equal the key if it starts with the key's first
    // characters: look for those, as a fixed-string search does, and test
    // only the lines that start with them.
    CandidateFinder candidates(check.keyPrefix(), matchCase, enc);
    LineScanner scanner(fd, candidates, LineScanner::Where::LineStart);
    for (;;) {
        const std::string_view block = scanner.nextBlock();
        if (block.empty())
            break;
        if (progress != nullptr) {
            done += block.size();
            progress->advanced(done, total);
            if (progress->cancelRequested())
                throw CancelledError{};
        }
        // A NUL byte is no part of a line's text, so a line that holds one
        // can equal the key without holding its bytes in a row: such a block
        // has every line tested on its own.
        const bool hasNul = std::memchr(block.data(), '\0', block.size()) != nullptr;
        // Ignoring case upper-cases every line, which rejects bytes that are
        // no character wherever they stand. On disk a line end is CR LF
        // instead of LF; a lead byte pairs with either as badly, so the block
        // can be checked as it is.
        if (!matchCase && !hasNul && hasInvalidCharacter(block, enc))
            rejectCharacter();
        if (check.present()) {
            if (matchCase)
                break; // nothing later can change the answer
            if (!hasNul)
                continue;
        }
        auto testLine = [&](const char* p, const char* e, bool validate) {
            check.test(textModeLine(p, e, lineBuffer), validate);
        };
        if (hasNul || candidates.everyLine()) {
            LineScanner::eachLine(block, [&](const char* p, const char* e) { testLine(p, e, hasNul); });
            continue;
        }
        scanner.scan(
            block, [](std::string_view) {}, [&](const char* p, const char* e) { testLine(p, e, false); });
    }
    // The final line is tested too when it is empty.
    if (scanner.endsWithLineEnd())
        check.test(std::string_view("", 0), false); // a real pointer: memchr must never get a null one
    return check.present();
}

// CR LF, the content as typed (each LF of it as CR LF), CR LF.
std::string appendedBytes(std::string_view text)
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

Outcome appendUnchecked(const std::string& path, std::string_view text, bool onlyIfAbsent, bool matchCase,
                        const Encoding& enc, Progress* progress)
{
    // The key that lines are compared with; it is never trimmed.
    std::string key(text);
    if (!matchCase)
        upper(key, enc);

    Failure notice = Failure::None;
    bool utf16Checked = false;
    if (onlyIfAbsent) {
        struct stat st {};
        bool notRegular = false;
        UniqueFd in(openRegularForReading(path, st, notRegular));
        if (!in.valid()) {
            // A file that cannot be read is still appended to (a missing one
            // is created); one that is there but is no regular file gets nothing.
            if (notRegular)
                return Outcome::failedWith(Failure::CannotOpen);
            notice = Failure::CannotOpen;
        } else {
            try {
                if (startsWithUtf16Mark(in.get()))
                    return Outcome::failedWith(Failure::Utf16File);
                utf16Checked = true;
                PresenceCheck check(key, matchCase, enc);
                if (isPresent(in.get(), check, matchCase, enc, progress, static_cast<std::uint64_t>(st.st_size)))
                    return Outcome::made(0);
            } catch (const IoError& e) {
                return Outcome::failedWith(Failure::Read, e.what(), e.error());
            }
        }
    }

    auto withNotice = [&](Outcome o) {
        o.notice = notice;
        return o;
    };
    SafeAppend out;
    switch (out.open(path)) {
    case SafeAppend::OpenResult::Opened:
        break;
    case SafeAppend::OpenResult::NoFileForText:
        return withNotice(Outcome::failedWith(Failure::CannotOpen));
    case SafeAppend::OpenResult::Refused:
        // No message of its own (one was shown if it could not be read
        // either), but it is a failure.
        return withNotice(Outcome::failedWith(Failure::AppendOpen, "open", errno));
    }
    try {
        if (!utf16Checked && out.sizeBefore() >= 2) {
            struct stat rst {};
            bool unused = false;
            UniqueFd in(openRegularForReading(path, rst, unused));
            if (in.valid() && startsWithUtf16Mark(in.get()))
                return withNotice(Outcome::failedWith(Failure::Utf16File));
        }
    } catch (const IoError& e) {
        return withNotice(Outcome::failedWith(Failure::Read, e.what(), e.error()));
    }
    try {
        out.append(appendedBytes(text));
    } catch (const FileError& e) {
        return withNotice(Outcome::failedWith(e.failure(), e.what(), e.error()));
    }
    return withNotice(Outcome::made(1));
}

} // namespace

Outcome appendLine(const std::string& path, std::string_view content, bool onlyIfAbsent, bool matchCase,
                   const Encoding& enc, Progress* progress)
{
    try {
        return appendUnchecked(path, asText(content), onlyIfAbsent, matchCase, enc, progress);
    } catch (const CancelledError&) {
        return Outcome::failedWith(Failure::Cancelled);
    } catch (const FileError& e) {
        return Outcome::failedWith(e.failure(), e.what(), e.error());
    } catch (const std::invalid_argument&) {
        return Outcome::failedWith(Failure::InvalidCharacter);
    } catch (const std::bad_alloc&) {
        return Outcome::failedWith(Failure::OutOfMemory);
    }
}

} // namespace textops
