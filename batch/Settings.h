// Settings: what a many-file run is to do, and to which files.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "textops/FileOptions.h"
#include "textops/search/RegexSearch.h"
#include "textops/base/FileStamp.h"

namespace batch {

// Which files inside the folders named are taken (batch/FileWalker.h,
// batch/FileCheck.h).
struct Selection {
    std::vector<std::string> includes; // fnmatch(3) globs: only files that match one
    std::vector<std::string> excludes; // fnmatch(3) globs: neither files nor folders that match one
    bool globsIgnoreCase = false; // the globs match names without regard to letter case (FNM_CASEFOLD)
    bool hidden = false;       // take names that start with '.'
    bool noIgnore = false;     // do not apply the ignore rules of git work trees
    bool follow = false;       // follow symbolic links
    bool binaryAsText = false; // a NUL byte does not make a file binary
};

// What a many-file run is to do, and to which files.
struct Settings {
    enum class Operation { Replace, Append };

    // Files and folders, in the order given; none: the current folder, whose
    // entries are then shown by their names alone. A path named here is
    // always taken (through a symbolic link, hidden or ignored too).
    std::vector<std::string> paths;

    // A file to handle as it stands, with what an earlier dry run found it to
    // be: when `stamp` is known, the file must still be that file, of that
    // size and modification time, once it is opened and locked, else it is
    // left alone (its outcome says Failure::Stale, as for one gone since).
    struct ListedFile {
        std::string path;
        textops::FileStamp stamp;
    };
    // When not empty, exactly these files are handled, in this order, and
    // `paths` is not walked: no folder is read and no include, exclude,
    // hidden or ignore rule applies. Each is checked as a file found in a
    // folder is (a symbolic link unless links are followed, a binary or
    // UTF-16 file: skipped by reason).
    std::vector<ListedFile> files;

    Operation operation = Operation::Replace;
    std::string find;        // replace
    std::string replacement; // replace
    std::string content;     // append
    // Set: a replace by this regular expression and its replacement (`find`
    // and `replacement` are then not read). Compiled by the caller before the
    // run, so that a pattern or a replacement that cannot work is refused
    // before any file is touched; shared, read-only, by every worker.
    std::shared_ptr<const textops::RegexSearch> regex;
    // How the texts above are to be taken (textops/FileOptions.h).
    textops::TextForm textForm = textops::TextForm::ToolEncoding;
    bool matchCase = false;
    bool ifAbsent = false; // append only where no line equals the content
    std::int64_t maxCount = -1; // replace: at most this many replacements in each file; negative: all
    textops::EncodingChoice encoding = textops::EncodingChoice::Auto;
    // What a file of ASCII bytes only is taken as (textops/FileOptions.h).
    textops::EncodingChoice asciiFiles = textops::EncodingChoice::Gb18030;
    // Reads and decides everything, changes nothing; each file's changes
    // are told as data (textops/pass/DiffObserver.h).
    bool dryRun = false;
    // Each file's changed lines are told too, numbered (FileDiff::lines).
    bool recordLines = false;
    // Set: each rewritten file keeps its old content as its name plus this
    // suffix, and names that end in it are left alone inside folders.
    std::optional<std::string> backupSuffix;

    Selection selection;

    // Files handled at once; 0: eight a core, at most 64.
    unsigned jobs = 0;
};

} // namespace batch
