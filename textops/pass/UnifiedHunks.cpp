// UnifiedHunks: the changes of a dry run as the hunks of a unified diff, from the old and new bytes that one pass over a file tells.
#include "textops/pass/UnifiedHunks.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "textops/base/FileError.h"
#include "textops/base/Reads.h"

namespace textops {

namespace {

std::uint64_t lineFeeds(std::string_view bytes)
{
    return static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

// A range as diff writes it: no count when it is 1; an empty range names the
// line before it.
std::string range(std::uint64_t start, std::uint64_t count)
{
    if (count == 1)
        return std::to_string(start);
    return std::to_string(count == 0 ? start - 1 : start) + "," + std::to_string(count);
}

} // namespace

UnifiedHunks::UnifiedHunks(int source, unsigned context) : source_(source), context_(context) {}

// A line of the gap ends just before `end`.
void UnifiedHunks::lineEnded(std::uint64_t end)
{
    ++gapLines_;
    if (firstEnds_.size() < context_)
        firstEnds_.push_back(end);
    if (context_ > 0) {
        lastStarts_.push_back(lineStart_);
        if (lastStarts_.size() > context_)
            lastStarts_.pop_front();
    }
    lineStart_ = end;
    // Too far from the last change for the next one to share its hunk.
    if (hunkOpen_ && gapLines_ > 2 * std::uint64_t{context_})
        closeHunk();
}

void UnifiedHunks::keep(std::uint64_t offset, std::string_view bytes)
{
    const char* start = bytes.data();
    const char* end = start + bytes.size();
    for (const char* p = start; p < end;) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (lf == nullptr)
            break;
        p = static_cast<const char*>(lf) + 1;
        ++oldLines_;
        ++newLines_;
        lineEnded(offset + static_cast<std::uint64_t>(p - start));
    }
}

void UnifiedHunks::same(std::uint64_t offset, std::string_view bytes)
{
    if (regionOpen_) {
        // The same bytes on both sides: up to the first line end, which ends
        // the region on both.
        const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
        const std::size_t n = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1 : bytes.size();
        const std::string_view head = bytes.substr(0, n);
        if (!head.empty()) {
            regionNew_.append(head);
            regionEnd_ = offset + n;
            lastOld_ = lastNew_ = head.back();
            if (lf) {
                ++regionOldLfs_;
                ++regionNewLfs_;
                closeRegion(false);
            }
        }
        offset += n;
        bytes.remove_prefix(n);
    }
    keep(offset, bytes);
}

// A change starts at `offset`: the region takes in the start of its line,
// which stays as it is.
void UnifiedHunks::openRegion(std::uint64_t offset)
{
    regionOpen_ = true;
    regionDiffers_ = false;
    regionStart_ = lineStart_;
    regionEnd_ = offset;
    regionNew_.clear();
    regionOldLfs_ = regionNewLfs_ = 0;
    lastOld_ = lastNew_ = 0;
    readPieces(source_, lineStart_, offset, readBuffer_, [&](std::string_view piece) {
        regionNew_.append(piece);
        lastOld_ = lastNew_ = piece.back();
    });
}

void UnifiedHunks::changed(std::uint64_t offset, std::string_view old, std::string_view now)
{
    if (!regionOpen_)
        openRegion(offset);
    regionDiffers_ = regionDiffers_ || old != now;
    regionNew_.append(now);
    regionEnd_ = offset + old.size();
    regionOldLfs_ += lineFeeds(old);
    regionNewLfs_ += lineFeeds(now);
    if (!old.empty())
        lastOld_ = old.back();
    if (!now.empty())
        lastNew_ = now.back();
    // Both sides at a line end (or nothing on one side, added at a line
    // end): the region's lines are whole.
    const bool oldWhole = regionEnd_ == regionStart_ || lastOld_ == '\n';
    const bool newWhole = regionNew_.empty() || lastNew_ == '\n';
    if (oldWhole && newWhole)
        closeRegion(false);
}

void UnifiedHunks::closeRegion(bool atEnd)
{
    regionOpen_ = false;
    if (!regionDiffers_) {
        // Nothing changed after all: lines like any other.
        std::uint64_t at = regionStart_;
        regionNew_.read([&](std::string_view piece) {
            keep(at, piece);
            at += piece.size();
        });
        regionNew_.clear();
        return;
    }
    // At the end of the file, a last line without a line end counts too.
    const bool oldTail = atEnd && regionEnd_ > regionStart_ && lastOld_ != '\n';
    const bool newTail = atEnd && !regionNew_.empty() && lastNew_ != '\n';
    if (blockOpen_ && regionStart_ == blockEnd_) {
        // Right after the last change: the same block.
        blockNew_.append(regionNew_);
        blockEnd_ = regionEnd_;
    } else if (hunkOpen_) {
        // Close enough to the last change: the lines between are context.
        flushBlock();
        emitFile(' ', gapStart_, regionStart_);
        hunkOldCount_ += gapLines_;
        hunkNewCount_ += gapLines_;
    } else {
        const std::uint64_t leading = std::min<std::uint64_t>(context_, gapLines_);
        hunkOpen_ = true;
        hunkOldStart_ = oldLines_ - leading + 1;
        hunkNewStart_ = newLines_ - leading + 1;
        hunkOldCount_ = hunkNewCount_ = leading;
        flushBlock();
        if (leading > 0)
            emitFile(' ', lastStarts_[lastStarts_.size() - leading], regionStart_);
    }
    if (!blockOpen_) {
        blockOpen_ = true;
        blockStart_ = regionStart_;
        blockEnd_ = regionEnd_;
        blockNew_ = std::move(regionNew_);
    }
    hunkOldCount_ += regionOldLfs_ + (oldTail ? 1 : 0);
    hunkNewCount_ += regionNewLfs_ + (newTail ? 1 : 0);
    oldLines_ += regionOldLfs_;
    newLines_ += regionNewLfs_;
    regionNew_.clear();

    gapStart_ = lineStart_ = regionEnd_;
    gapLines_ = 0;
    firstEnds_.clear();
    lastStarts_.clear();
}

void UnifiedHunks::flushBlock()
{
    if (!blockOpen_)
        return;
    blockOpen_ = false;
    emitFile('-', blockStart_, blockEnd_);
    emitBuffer('+', blockNew_);
    blockNew_.clear();
}

void UnifiedHunks::closeHunk()
{
    flushBlock();
    const std::uint64_t trailing = std::min<std::uint64_t>(context_, firstEnds_.size());
    if (trailing > 0) {
        emitFile(' ', gapStart_, firstEnds_[trailing - 1]);
        hunkOldCount_ += trailing;
        hunkNewCount_ += trailing;
    }
    hunkOpen_ = false;
    out_.append("@@ -" + range(hunkOldStart_, hunkOldCount_) + " +" + range(hunkNewStart_, hunkNewCount_) + " @@\n");
    out_.append(body_);
    body_.clear();
}

SpillBuffer UnifiedHunks::finish(std::uint64_t size)
{
    if (regionOpen_)
        closeRegion(true);
    if (lineStart_ < size)
        lineEnded(size); // the last line, without a line end
    if (hunkOpen_)
        closeHunk();
    return std::move(out_);
}

// Each line of `piece` marked at its start.
void UnifiedHunks::emitPiece(char mark, std::string_view piece, bool& atLineStart)
{
    while (!piece.empty()) {
        if (atLineStart)
            body_.append(mark);
        const void* lf = std::memchr(piece.data(), '\n', piece.size());
        const std::size_t n = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - piece.data()) + 1 : piece.size();
        body_.append(piece.substr(0, n));
        atLineStart = lf != nullptr;
        piece.remove_prefix(n);
    }
}

// Lines end with their own LF; the file's last line may have none.
void UnifiedHunks::endEmit(bool atLineStart)
{
    if (!atLineStart)
        body_.append("\n\\ No newline at end of file\n");
}

void UnifiedHunks::emitFile(char mark, std::uint64_t from, std::uint64_t to)
{
    bool atLineStart = true;
    readPieces(source_, from, to, readBuffer_, [&](std::string_view piece) { emitPiece(mark, piece, atLineStart); });
    endEmit(atLineStart);
}

void UnifiedHunks::emitBuffer(char mark, const SpillBuffer& bytes)
{
    bool atLineStart = true;
    bytes.read([&](std::string_view piece) { emitPiece(mark, piece, atLineStart); });
    endEmit(atLineStart);
}

} // namespace textops
