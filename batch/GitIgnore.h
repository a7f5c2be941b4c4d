// GitIgnore: the ignore rules of git work trees, as git applies them, through libgit2.
#pragma once

#include <map>
#include <string>

struct git_repository;

namespace batch {

// The ignore rules of git work trees (.gitignore files, .git/info/exclude,
// core.excludesFile), as git applies them, through libgit2. Used from one
// thread only.
class GitIgnore {
public:
    GitIgnore();
    ~GitIgnore();
    GitIgnore(const GitIgnore&) = delete;
    GitIgnore& operator=(const GitIgnore&) = delete;

    // The work tree that holds the folder at `realFolder` (an absolute path
    // without links), searching upwards, or, with `here`, only a work tree
    // whose top is that folder; null when there is none. A repository that
    // cannot be opened counts as none; `problem` then says why.
    git_repository* repositoryOf(const std::string& realFolder, bool here, std::string& problem);

    // True when git ignores the file or folder at `realPath` in `repo`'s work tree.
    bool ignored(git_repository* repo, const std::string& realPath, bool isFolder);

private:
    std::map<std::string, git_repository*> open_; // by the top of the work tree
};

} // namespace batch
