// UnifiedDiff: a dry run's changes to one file as a unified diff, for reading or for patch.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "textops/pass/DiffObserver.h"
#include "cli/TerminalText.h"
#include "textops/pass/DiffObserver.h"

namespace cli {

// Writes the changes of a dry run of one file as a unified diff (as `diff -u`
// does): two header lines that name the file as it stands, then the hunks.
// The name ends with a tab and the file's modification time, as GNU diff
// writes it, so that a name with spaces is read whole; a name with a tab, a
// line end or another control character, a double quote or a backslash is
// quoted as git quotes it.
//
// For reading (`display`), the lines are converted from the file's encoding
// into the terminal's, without the CR of a CR LF, and with colour the header
// is bold, hunk lines cyan, old lines red and new lines green. Otherwise
// every line is the file's bytes exactly, so that `patch -p0` or
// `git apply -p0` make of the file exactly what the real run would.
class UnifiedDiff {
public:
    UnifiedDiff(const TerminalText& terminal, bool display, bool color);

    // Writes the diff of the file at `path` to `out`, in pieces; nothing
    // when nothing would change.
    void write(const std::string& path, const textops::FileDiff& diff,
               const std::function<void(std::string_view)>& out) const;

private:
    void writeLine(std::string_view line, const textops::Encoding& enc,
                   const std::function<void(std::string_view)>& out) const;

    const TerminalText& terminal_;
    bool display_;
    bool color_;
};

// A time as GNU diff writes it in a header: "2026-12-14 22:26:59.123456789 +0000"
// in the local time zone.
std::string diffTime(const struct timespec& time);

} // namespace cli
