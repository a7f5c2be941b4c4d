// FileWalker: the paths of a many-file run walked by descriptors in path order, each entry handed out or told as left alone.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/SeenFiles.h"
#include "batch/Settings.h"
#include "batch/SkipReason.h"
#include "textops/base/UniqueFd.h"

struct git_repository;

namespace batch {

class GitIgnore;

// Walks the paths named to the many-file engine, in order, each folder's
// entries sorted by name (bytewise) and each folder's content right after
// it, so that the files come in a fixed path order. Only one folder's names
// are held at a time for each level of depth.
//
// The walk goes by descriptors, as find(1) does: each folder is opened
// relative to its parent's descriptor, never through a link unless links are
// followed, and a file is handed out as its folder's open descriptor and its
// name there. No path is resolved again below a named folder, so a folder
// that someone swaps for a link meanwhile never leads outside the tree, and
// depth is not bounded by PATH_MAX (only by the descriptors a process may
// hold: one a level).
//
// A path named by the caller is always taken, through a symbolic link too.
// Inside a folder:
//  - ".git" is left alone, and so are names of the engine's work files
//    ("tempKiv.txt", "tempKivN.txt", ".tempKiv-...") and, with a backup
//    suffix, names that end in it: other runs' leftovers, never text to edit;
//  - names that start with '.' are left alone unless `hidden`;
//  - `excludes` globs leave out files and folders, `includes` globs keep
//    only the files that match one, neither counted (the user's own choice);
//    with `globsIgnoreCase` letter case does not count;
//  - in a git work tree, what its ignore rules ignore is left alone unless
//    `noIgnore` (below a named folder that git ignores itself, nothing more is);
//  - symbolic links are not followed unless `follow` (then a link back to a
//    folder being walked is left alone); FIFOs, sockets and devices are
//    left alone.
// Whatever is left alone is told, with its reason (the first rule that holds,
// in the order of skipReason()); the files to edit are checked further by
// checkFile() (batch/FileCheck.h).
class FileWalker {
public:
    struct Entry {
        enum class Kind {
            File,    // to be edited (after checkFile())
            Skipped, // left alone for `reason`
            Failed,  // a named path that is not there, or a folder that cannot be read
            Notice,  // something to tell on stderr: `message`
        };
        Kind kind = Kind::File;
        std::string path;  // as it is shown: the path named, then names below it
        bool named = false; // named by the caller, not found in a folder
        // A file found in a folder: that folder, open, and the file's name
        // in it, by which it is to be opened; null for a path named.
        std::shared_ptr<const textops::UniqueFd> folder;
        std::string name;
        // A file: which file it is, so that a file reached twice is edited once.
        FileIdentity identity;
        SkipReason reason = SkipReason::Unreadable;
        int error = 0;      // errno, for Unreadable and Failed
        std::string message;
    };

    // Names that end in `backupSuffix` (when set) are backups. `git` is null
    // when ignore rules are not applied.
    FileWalker(const Selection& selection, std::optional<std::string> backupSuffix, GitIgnore* git)
        : selection_(selection), backupSuffix_(std::move(backupSuffix)), git_(git),
          includeMatched_(selection.includes.size(), false)
    {
    }

    // Hears each entry in turn; returning false ends the walk there.
    using Visit = std::function<bool(Entry)>;

    // Walks one path named by the caller. `shown` is how the path is shown
    // (empty for the current folder when no path was named: its entries are
    // then shown by their names alone). False when `visit` ended the walk.
    bool walk(const std::string& path, const std::string& shown, const Visit& visit);

    // The `includes` globs that no file's name has matched in the walks so
    // far, in the order given (a glob that leaves out every file is most
    // likely mistyped).
    std::vector<std::string> unmatchedIncludes() const;

private:
    struct Item {
        std::string name;
        unsigned char type;
    };
    struct Frame {
        std::shared_ptr<const textops::UniqueFd> fd; // the folder, open
        std::string shown; // to show ("" or ending before the name)
        std::string real;  // absolute, for the ignore rules
        std::string below; // the path below the named folder, for globs
        std::vector<Item> items;
        std::size_t next = 0;
        git_repository* repo = nullptr;
        dev_t dev = 0;
        ino_t ino = 0;
    };

    // Opens `name` in the folder open at `parent` as a folder (through a
    // link only with `followLink`) and reads its entries into `frame`.
    bool readFolder(Frame& frame, int parent, const std::string& name, bool followLink, int& error);
    // What the rules find out about an entry of a folder (defined in the source).
    struct Found;
    // Why the entry `item` of `frame` is left alone, if it is, with `found`
    // filled in as far as the rules had to look. The first rule that holds
    // gives the reason, in this order: the name ".git"; an entry that cannot
    // be looked at, or with `follow` a link to nothing (`found.error` says
    // why); then the `excludes` and `includes` globs, which leave an entry out
    // without a reason (`found.leftOut`); a hidden name; a link not followed;
    // a work file's name; a backup's name; ignored by git; a FIFO, socket or
    // device.
    std::optional<SkipReason> skipReason(const Frame& frame, const Item& item, Found& found);
    // Finds the type of `item` in the folder open at `folder`, through a link
    // when links are followed; false (with the errno) when it cannot.
    bool lookAt(int folder, const Item& item, Found& found);
    bool excluded(const std::string& name, const std::string& below, bool isFolder);
    bool isBackupName(const std::string& name) const;
    // `entry` made the file `item` of `frame`, with which file it is.
    void makeFileEntry(Entry& entry, const Frame& frame, const Item& item, const Found& found);
    // Opens the folder `item` of the frame on top of `stack` as `child`, ready
    // to walk; false, with `entry` made what is told instead (a link or a
    // failure), when it is not to be walked.
    bool openChild(Frame& child, const std::vector<Frame>& stack, const Item& item, const Found& found, Entry& entry);
    // A folder that holds a ".git" of its own follows its own ignore rules.
    void takeOwnRules(Frame& child);
    bool walkFolder(Frame root, const Visit& visit);

    const Selection& selection_;
    const std::optional<std::string> backupSuffix_;
    GitIgnore* git_;
    std::vector<bool> includeMatched_; // for each of the `includes` globs
    std::vector<char> entries_; // a buffer for a folder's entries, as the kernel hands them out
};

} // namespace batch
