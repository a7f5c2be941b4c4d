#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/Change.h"
#include "cli/TerminalText.h"
#include "textops/ChangeObserver.h"

namespace cli {

// Shows the changes of a dry run as a unified diff without context lines
// (as `diff -U0` does): a header with the file's name, then for each run of
// adjacent changed lines a hunk of the old lines and the new. The lines are
// converted from the file's encoding into the terminal's; with colour, the
// header is bold, hunk lines cyan, old lines red and new lines green. It
// hears the changes from the engine (the one-file form) or as data, from the
// many-file engine's listener.
class UnifiedDiff : public textops::ChangeObserver {
public:
    // `path` names the file in the header (as it stands) and is read to
    // place an append (batch/ChangeRecorder.h). `spill`, when set, takes the text made so far whenever
    // it grows large, so that a huge diff is never held whole.
    UnifiedDiff(std::string path, const TerminalText& terminal, bool color,
                std::function<void(std::string&)> spill = {});

    void lineChanged(const textops::Encoding& enc, std::uint64_t number, std::string_view before,
                     std::string_view after) override;
    void appended(const textops::Encoding& enc, std::string_view bytes) override;

    // Changes as data, in the order of the file.
    void add(const batch::FileChanges& changes);

    // Ends the last hunk; the diff's text (what was not spilled), empty when
    // nothing changed.
    std::string finish();

private:
    void add(const textops::Encoding& enc, std::uint64_t number, std::string_view before, std::string_view after);
    void flushHunk();
    void line(char mark, std::string_view text);

    std::string path_;
    const TerminalText& terminal_;
    bool color_;
    std::function<void(std::string&)> spill_;
    const textops::Encoding* enc_ = nullptr;
    std::string text_;
    bool headerDone_ = false;
    // The hunk being gathered: old lines from oldStart_, their new lines.
    std::uint64_t oldStart_ = 0;
    std::uint64_t oldCount_ = 0;
    std::vector<std::string> oldLines_;
    std::vector<std::string> newLines_;
    // New lines minus old lines in the hunks before, to number the new ones.
    std::int64_t shift_ = 0;
};

} // namespace cli
