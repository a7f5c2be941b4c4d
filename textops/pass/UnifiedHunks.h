// UnifiedHunks: the changes of a dry run as the hunks of a unified diff, from the old and new bytes that one pass over a file tells.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "textops/base/SpillBuffer.h"

namespace textops {

// Builds the hunks of a unified diff (as `diff -u` writes them, with
// `context` lines of context) between a file and what an operation would make
// of it, told in the order of the file: bytes that stay, and bytes that become
// others. Lines are what diff and patch take them to be: each ends with an LF
// (a CR alone is no line end for them), and the last may have none ("\ No
// newline at end of file"). Every line is shown with its bytes as they are, a
// CR before the LF included, so that applying the hunks gives exactly the new
// bytes.
//
// Memory stays flat however large the file and however long a run of changed
// lines: old bytes and context lines are read again from `source` (the file,
// by position) when a hunk is written, and the new bytes and the hunks go to
// SpillBuffers.
class UnifiedHunks {
public:
    explicit UnifiedHunks(int source, unsigned context = 3);

    // The bytes of the file at `offset` stay as they are.
    void same(std::uint64_t offset, std::string_view bytes);
    // The bytes `old` of the file at `offset` become `now` (either may be empty).
    void changed(std::uint64_t offset, std::string_view old, std::string_view now);
    // The file ends at `size`: the hunks, each "@@ -a,b +c,d @@" line followed
    // by its lines; empty when no byte would change.
    SpillBuffer finish(std::uint64_t size);

private:
    void keep(std::uint64_t offset, std::string_view bytes);
    void lineEnded(std::uint64_t end);
    void openRegion(std::uint64_t offset);
    void closeRegion(bool atEnd);
    void closeHunk();
    void flushBlock();
    void emitFile(char mark, std::uint64_t from, std::uint64_t to);
    void emitBuffer(char mark, const SpillBuffer& bytes);
    void emitPiece(char mark, std::string_view piece, bool& atLineStart);
    void endEmit(bool atLineStart);

    int source_;
    unsigned context_;
    SpillBuffer out_;
    SpillBuffer body_; // the open hunk's lines

    // Lines of the old and the new bytes before the current line.
    std::uint64_t oldLines_ = 0;
    std::uint64_t newLines_ = 0;
    // Where the current line starts in the file.
    std::uint64_t lineStart_ = 0;

    // Unchanged lines since the last change (or the file's start): where
    // they start, how many, the ends of the first few and the starts of the
    // last few, for context.
    std::uint64_t gapStart_ = 0;
    std::uint64_t gapLines_ = 0;
    std::vector<std::uint64_t> firstEnds_;
    std::deque<std::uint64_t> lastStarts_;

    // The open hunk.
    bool hunkOpen_ = false;
    std::uint64_t hunkOldStart_ = 0;
    std::uint64_t hunkOldCount_ = 0;
    std::uint64_t hunkNewStart_ = 0;
    std::uint64_t hunkNewCount_ = 0;

    // The open region: lines from regionStart_ on whose old and new bytes
    // are being gathered until both end at a line end.
    bool regionOpen_ = false;
    bool regionDiffers_ = false;
    std::uint64_t regionStart_ = 0;
    std::uint64_t regionEnd_ = 0; // of its old bytes
    SpillBuffer regionNew_;
    char lastOld_ = 0;
    char lastNew_ = 0;
    std::uint64_t regionOldLfs_ = 0;
    std::uint64_t regionNewLfs_ = 0;

    // Changed lines one after the other, not yet written: all their old
    // lines are shown first, then all their new ones, as diff shows them.
    bool blockOpen_ = false;
    std::uint64_t blockStart_ = 0;
    std::uint64_t blockEnd_ = 0;
    SpillBuffer blockNew_;

    std::vector<char> readBuffer_; // for reading the file again
};

} // namespace textops
