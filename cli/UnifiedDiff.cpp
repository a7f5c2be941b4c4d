/*
 * Writes one file's dry-run changes as a unified diff through a caller-supplied sink. write()
 * sends the two header lines, each naming the quoted path and its modification time. Then it
 * either passes the recorded hunks through unchanged or, for display, rebuilds them into whole
 * lines for writeLine(). writeLine() strips the line end, converts the file's text through
 * TerminalText and colours each line by its first character.
 */
#include "cli/UnifiedDiff.h"

#include <cstdio>
#include <ctime>

#include "batch/QuotedName.h"

namespace cli {

namespace {

// ANSI SGR sequences; they are written only when color_ is set.
const char kBold[] = "\033[1m";
const char kCyan[] = "\033[36m";
const char kRed[] = "\033[31m";
const char kGreen[] = "\033[32m";
const char kReset[] = "\033[0m";

} // namespace

std::string diffTime(const struct timespec& time)
{
    struct tm local {};
    const time_t seconds = time.tv_sec;
    // When the seconds cannot be turned into local time, the epoch in UTC is written instead.
    if (localtime_r(&seconds, &local) == nullptr)
        return "1970-01-01 00:00:00.000000000 +0000";
    char date[32];
    char zone[8];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%z", &local);
    char nanos[16];
    // The nanoseconds are padded to nine digits and followed by the space before the zone: 5
    // becomes ".000000005 ".
    std::snprintf(nanos, sizeof nanos, ".%09ld ", static_cast<long>(time.tv_nsec));
    return std::string(date) + nanos + zone;
}

// Colour is kept only for display, so the form meant for patch never carries escape codes.
UnifiedDiff::UnifiedDiff(const TerminalText& terminal, bool display, bool color)
    : terminal_(terminal), display_(display), color_(color && display)
{
}

// One line of a hunk, its LF included, shown for reading.
void UnifiedDiff::writeLine(std::string_view line, const textops::Encoding& enc,
                            const std::function<void(std::string_view)>& out) const
{
    // The LF goes first and then a CR, so a CR LF line shows without its CR; one '\n' is put back
    // at the end.
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // A line that was only a line end counts as a context line.
    const char mark = line.empty() ? ' ' : line.front();
    const char* on = mark == '@' ? kCyan : mark == '-' ? kRed : mark == '+' ? kGreen : nullptr;
    std::string text;
    if (color_ && on != nullptr)
        text += on;
    // The hunk line and the marker of a missing line end are ASCII; the
    // others are the file's text.
    if (mark == '-' || mark == '+' || mark == ' ')
        text += mark + terminal_.toTerminal(line.substr(line.empty() ? 0 : 1), enc);
    else
        text += line;
    if (color_ && on != nullptr)
        text += kReset;
    text += '\n';
    out(text);
}

void UnifiedDiff::write(const std::string& path, const textops::FileDiff& diff,
                        const std::function<void(std::string_view)>& out) const
{
    // No hunks, or no encoding to convert with, means no output at all, not even the header.
    if (diff.hunks.empty() || diff.encoding == nullptr)
        return;
    const std::string name = batch::quotedName(path) + "\t" + diffTime(diff.modified) + "\n";
    std::string header = "--- " + name + "+++ " + name;
    // The bold spans both header lines, and the reset goes before the final LF so the line end
    // stays uncoloured.
    if (color_)
        header = kBold + header.substr(0, header.size() - 1) + kReset + "\n";
    out(header);
    if (!display_) {
        diff.hunks.read(out);
        return;
    }
    // Line by line: a line is the most that is held.
    std::string line;
    // Pieces can break anywhere, so bytes gather in `line` until an LF completes it.
    diff.hunks.read([&](std::string_view piece) {
        while (!piece.empty()) {
            const std::size_t lf = piece.find('\n');
            const std::size_t n = lf == std::string_view::npos ? piece.size() : lf + 1;
            line.append(piece.substr(0, n));
            piece.remove_prefix(n);
            if (lf != std::string_view::npos) {
                writeLine(line, *diff.encoding, out);
                line.clear();
            }
        }
    });
    // A last line with no LF after it is still written.
    if (!line.empty())
        writeLine(line, *diff.encoding, out);
}

} // namespace cli
