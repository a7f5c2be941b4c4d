#pragma once

namespace cli {

// Why the many-file form left a file or a folder alone without trying it.
enum class SkipReason {
    Git,        // a .git folder (or file)
    WorkFile,   // a work file's name: "tempKiv*.txt", ".tempKiv-*"
    Backup,     // a backup's name (with --backup)
    Hidden,     // a name that starts with '.' (without --hidden)
    Ignored,    // ignored by the rules of its git work tree (without --no-ignore)
    Link,       // a symbolic link found in a folder (without --follow), or a loop of them
    Special,    // no regular file: a FIFO, a socket, a device
    Unreadable, // cannot be opened or read
    Binary,     // a NUL byte in the first block (without --text)
    Utf16,      // a UTF-16 byte-order mark
};

inline constexpr int kSkipReasons = 10;

// The reason as the summary names it: "binary", "UTF-16"...
const char* skipReasonName(SkipReason reason);

} // namespace cli
