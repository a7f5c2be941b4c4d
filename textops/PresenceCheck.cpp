// PresenceCheck: the check of an append only if absent, whether some line of the file equals the content.
#include "textops/PresenceCheck.h"

#include <algorithm>
#include <cstring>

#include "textops/MbText.h"
#include "textops/encoding/LineEnds.h"
#include "textops/encoding/TextSource.h"
#include "textops/search/CandidateFinder.h"
#include "textops/search/LineScanner.h"

namespace textops {

namespace {

// Each block is looked at several times (its encoding, NUL bytes, the
// candidates): a block that stays in the processor's second-level cache
// between those passes is read from memory once.
constexpr std::size_t kBlockSize = 256 << 10;

} // namespace

PresenceCheck::PresenceCheck(std::string_view key, bool matchCase, const Encoding& enc)
    : key_(key), keyLen_(lengthWithoutLoneLead(key, enc)), matchCase_(matchCase), enc_(enc),
      lengthsKept_(matchCase || enc.upperKeepsLength())
{
}

// Tests one line in text mode, its line end included. With `validate`,
// ignoring case also checks the line for bytes that are no character.
void PresenceCheck::test(std::string_view line, bool validate)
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

bool PresenceCheck::inFile(int fd, const FileEncoding& fileEncoding, Progress* progress, std::uint64_t total)
{
    const Encoding& enc = *fileEncoding.encoding;
    const bool matchCase = matchCase_;
    std::uint64_t done = 0;
    bool first = true;
    std::string lineBuffer;
    // A line can only equal the key if it starts with the key's first
    // characters: look for those, as a fixed-string search does, and test
    // only the lines that start with them.
    CandidateFinder candidates(keyPrefix(), matchCase, enc);
    auto nextCandidate = [&](const char* p, const char* end) { return candidates.next(p, end); };
    // A UTF-16 file is read as UTF-8, the encoding its key is in.
    TextSource text(fd, fileEncoding);
    LineScanner scanner(fd, LineScanner::Where::LineStart, kBlockSize, text.decoder());
    std::uint64_t textRead = 0;
    for (;;) {
        std::string_view block = scanner.nextBlock();
        if (block.empty())
            break;
        textRead += block.size();
        reportRead(progress, done, text.fileBytes(textRead) - done, total);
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
        if (present_) {
            if (matchCase)
                break; // nothing later can change the answer
            if (!hasNul)
                continue;
        }
        auto testLine = [&](const char* p, const char* e, bool validate) {
            test(crLfAsLf(p, e, lineBuffer), validate);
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
        test(std::string_view("", 0), false); // a real pointer: memchr must never get a null one
    return present_;
}

} // namespace textops
