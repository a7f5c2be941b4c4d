#include "batch/GitIgnore.h"

#include <git2.h>

namespace batch {

GitIgnore::GitIgnore()
{
    git_libgit2_init();
    // libgit2 refuses a repository that another user owns, as git does
    // before it runs anything the repository's configuration names. Only
    // ignore rules are read here, which runs nothing: without this, root
    // walking a user's work tree would silently edit what it ignores. Should
    // the option be refused, the walk tells each refused repository as before.
    git_libgit2_opts(GIT_OPT_SET_OWNER_VALIDATION, 0);
}

GitIgnore::~GitIgnore()
{
    for (auto& [top, repo] : open_)
        git_repository_free(repo);
    git_libgit2_shutdown();
}

git_repository* GitIgnore::repositoryOf(const std::string& realFolder, bool here, std::string& problem)
{
    problem.clear();
    git_repository* repo = nullptr;
    const int rc = git_repository_open_ext(&repo, realFolder.c_str(), here ? GIT_REPOSITORY_OPEN_NO_SEARCH : 0, nullptr);
    if (rc != 0) {
        if (rc != GIT_ENOTFOUND) {
            const git_error* e = git_error_last();
            problem = e != nullptr && e->message != nullptr ? e->message : "cannot open the repository";
        }
        return nullptr;
    }
    const char* workdir = git_repository_workdir(repo);
    if (workdir == nullptr) { // a bare repository has no work tree to ignore files in
        git_repository_free(repo);
        return nullptr;
    }
    auto [it, added] = open_.emplace(workdir, repo);
    if (!added)
        git_repository_free(repo); // the one already open serves
    return it->second;
}

bool GitIgnore::ignored(git_repository* repo, const std::string& realPath, bool isFolder)
{
    const std::string top = git_repository_workdir(repo); // ends in '/'
    if (realPath.size() <= top.size() || realPath.compare(0, top.size(), top) != 0)
        return false; // not inside the work tree (its top itself, say)
    std::string relative = realPath.substr(top.size());
    if (isFolder)
        relative += '/';
    int ignored = 0;
    if (git_ignore_path_is_ignored(&ignored, repo, relative.c_str()) != 0)
        return false; // rules that cannot be read ignore nothing
    return ignored != 0;
}

} // namespace batch
