#include "cli/UnifiedDiff.h"

#include "batch/ChangeRecorder.h"

namespace cli {

namespace {

constexpr std::size_t kSpillAt = 1 << 20;

const char kBold[] = "\033[1m";
const char kCyan[] = "\033[36m";
const char kRed[] = "\033[31m";
const char kGreen[] = "\033[32m";
const char kReset[] = "\033[0m";

// Cuts text into lines, each with its line end (LF, CR LF or a lone CR);
// the last may have none.
std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            lines.emplace_back(text.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

bool hasLineEnd(std::string_view line)
{
    return !line.empty() && (line.back() == '\n' || line.back() == '\r');
}

std::string_view withoutLineEnd(std::string_view line)
{
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

UnifiedDiff::UnifiedDiff(std::string path, const TerminalText& terminal, bool color,
                         std::function<void(std::string&)> spill)
    : path_(std::move(path)), terminal_(terminal), color_(color), spill_(std::move(spill))
{
}

void UnifiedDiff::line(char mark, std::string_view text)
{
    const char* on = mark == '-' ? kRed : kGreen;
    if (color_)
        text_ += on;
    text_ += mark;
    text_ += terminal_.toTerminal(withoutLineEnd(text), *enc_);
    if (color_)
        text_ += kReset;
    text_ += '\n';
    if (!hasLineEnd(text))
        text_ += "\\ No newline at end of file\n";
}

void UnifiedDiff::flushHunk()
{
    if (oldLines_.empty() && newLines_.empty())
        return;
    if (!headerDone_) {
        headerDone_ = true;
        text_ += color_ ? kBold : "";
        text_ += "--- " + path_ + "\n+++ " + path_ + "\n";
        text_ += color_ ? kReset : "";
    }
    auto range = [](std::uint64_t start, std::uint64_t count) {
        // As diff writes it: no count when it is 1; an empty range names the line before it.
        if (count == 1)
            return std::to_string(start);
        return std::to_string(count == 0 ? start - 1 : start) + "," + std::to_string(count);
    };
    const std::uint64_t newStart = static_cast<std::uint64_t>(static_cast<std::int64_t>(oldStart_) + shift_);
    text_ += color_ ? kCyan : "";
    text_ += "@@ -" + range(oldStart_, oldLines_.size()) + " +" + range(newStart, newLines_.size()) + " @@";
    text_ += color_ ? kReset : "";
    text_ += '\n';
    for (const std::string& l : oldLines_)
        line('-', l);
    for (const std::string& l : newLines_)
        line('+', l);
    shift_ += static_cast<std::int64_t>(newLines_.size()) - static_cast<std::int64_t>(oldLines_.size());
    oldLines_.clear();
    newLines_.clear();
    oldCount_ = 0;
    if (spill_ && text_.size() >= kSpillAt) {
        spill_(text_);
        text_.clear();
    }
}

void UnifiedDiff::add(const textops::Encoding& enc, std::uint64_t number, std::string_view before, std::string_view after)
{
    enc_ = &enc;
    if (before.empty()) {
        // Lines added before line `number`, none taken away: a hunk of its own.
        flushHunk();
        oldStart_ = number;
        newLines_ = splitLines(after);
        flushHunk();
        return;
    }
    if (oldCount_ == 0 || number != oldStart_ + oldCount_) {
        flushHunk();
        oldStart_ = number;
    }
    ++oldCount_;
    oldLines_.emplace_back(before);
    for (std::string& l : splitLines(after))
        newLines_.push_back(std::move(l));
}

void UnifiedDiff::add(const batch::FileChanges& changes)
{
    for (const batch::Change& change : changes.changes)
        add(*changes.encoding, change.line, change.before, change.after);
}

void UnifiedDiff::lineChanged(const textops::Encoding& enc, std::uint64_t number, std::string_view before,
                              std::string_view after)
{
    add(enc, number, before, after);
}

void UnifiedDiff::appended(const textops::Encoding& enc, std::string_view bytes)
{
    const batch::Change change = batch::appendedChange(path_, bytes);
    flushHunk();
    add(enc, change.line, change.before, change.after);
    flushHunk();
}

std::string UnifiedDiff::finish()
{
    flushHunk();
    return std::move(text_);
}

} // namespace cli
