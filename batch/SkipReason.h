// SkipReason: why the many-file engine left a file or a folder alone without trying it.
#pragma once

namespace batch {

// Why the many-file engine left a file or a folder alone without trying it.
enum class SkipReason {
    Git,        // a .git folder (or file)
    WorkFile,   // a work file's name: "tempKiv*.txt", ".tempKiv-*"
    Backup,     // a backup's name (when backups are kept)
    Hidden,     // a name that starts with '.' (unless hidden names are taken)
    Ignored,    // ignored by the rules of its git work tree (unless they are not applied)
    Link,       // a symbolic link found in a folder (unless links are followed), or a loop of them
    Special,    // no regular file: a FIFO, a socket, a device
    Unreadable, // cannot be opened or read
    Binary,     // a NUL byte in the first block (unless binary files are taken as text)
    Utf16,      // UTF-16, when another encoding was named
    SameFile,   // a file met before in this run, by another path or name (one operation a file)
};

inline constexpr int kSkipReasons = 11;

// The reason's short name, as tarn-cli's summary shows it: "binary", "UTF-16"...
const char* skipReasonName(SkipReason reason);

} // namespace batch
