// CommandLine: what tarn-cli's command line asks for, parsed from its arguments, and the help text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/Settings.h"
#include "textops/FileOptions.h"

namespace cli {

// What the command line asks for:
//     tarn-cli replace [OPTIONS] [--] FILE FIND REPLACE
//     tarn-cli replace -r [OPTIONS] [--] FIND REPLACE [PATH...]
//     tarn-cli append  [OPTIONS] [--] FILE CONTENT
//     tarn-cli append  -r [OPTIONS] [--] CONTENT [PATH...]
//     tarn-cli --help | --version
// Options may stand anywhere after the command, before, between or after the
// operands; "--" ends them, so that a text or path starting with '-' can be
// passed, and a lone "-" is an operand. -r chooses the many-file form,
// whose texts come first as in grep and sed; without it the one-file form
// stands as it always has.
struct CommandLine {
    enum class Action { Help, Version, Replace, Append };
    enum class Color { Auto, Always, Never };

    Action action = Action::Help;
    // Letter case must match, as in the field's command-line tools, unless -i.
    bool matchCase = true;
    bool ifAbsent = false;
    // Replace by regular expression (-E), the whole file as one text (-U).
    bool regex = false;
    bool multiline = false;
    // FIND only as a whole word (-w).
    bool word = false;
    // At most this many replacements in each file; negative: all.
    std::int64_t maxCount = -1;
    textops::EncodingChoice encoding = textops::EncodingChoice::Auto;
    bool dryRun = false;
    // What the run does as JSON lines on stdout (cli/JsonLines.h), in place of the texts.
    bool json = false;
    Color color = Color::Auto;
    // Set: keep the old content as FILE plus this suffix.
    std::optional<std::string> backupSuffix;

    // The many-file form.
    bool recursive = false;
    batch::Selection selection; // --include, --exclude, --hidden, --no-ignore, -L, -a
    unsigned jobs = 0; // 0: eight a core
    bool verbose = false;
    // The files to handle, one a line (NUL-separated with -0) in this file,
    // "-" for standard input; no folder is walked.
    std::optional<std::string> filesFrom;
    bool nullSeparated = false;

    // Operands exactly as given: file names are used as they stand, the texts
    // are still in the locale's character set.
    std::string file;               // the one-file form; "-": standard input to standard output
    bool fileImplied = false;       // no FILE was given: standard input
    std::vector<std::string> paths; // the many-file form (none: the current folder)
    std::string find;    // replace
    std::string replace; // replace
    std::string content; // append

    // Parses the arguments after the program name; throws UsageError.
    static CommandLine parse(const std::vector<std::string>& args);
};

// The help text, in ASCII.
const char* usageText();

// Whether the diff is coloured: always, never, or with auto when stdout is a
// terminal (and NO_COLOR is not set, and TERM is not "dumb").
bool colorWanted(CommandLine::Color color);

// Whether a dry run's diff is shown for reading (converted into the terminal's
// character set, and coloured when asked) rather than as the file's own bytes,
// which a patch program takes: when stdout is a terminal or colour is wanted.
bool diffForReading(CommandLine::Color color);

} // namespace cli
