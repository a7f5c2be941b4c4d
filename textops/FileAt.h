// FileAt: a file given by the open folder it was found in and its name there, as a walk of folders finds it.
#pragma once

#include <string>

namespace textops {

// A file named by its folder's descriptor and its name in that folder, so
// that no path is resolved again between finding the file and editing it:
// a folder on the way swapped for a link meanwhile is never followed. The
// caller keeps `folder` open until the operation returns.
struct FileAt {
    int folder = -1;
    std::string name;
    // Its path as people see it: for messages only, never opened.
    std::string shown;
    // A symbolic link in the name's place is followed (from `folder`), as
    // for a path the user named; otherwise it is refused.
    bool followLink = false;
};

} // namespace textops
