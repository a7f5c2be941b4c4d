// Failure: why a file operation did not do its work, one kind for each message.
#pragma once

namespace textops {

// Why a file operation did not do its work. Each kind has one message
// (textops/Messages.h); the file is as it was in every case but AppendUndo.
enum class Failure {
    None,
    CannotOpen,       // the file cannot be opened for reading, or is no regular file
    Utf16File,        // the file is UTF-16 text, and another encoding was chosen for it
    Utf16Malformed,   // a UTF-16 file of an odd length, or with a surrogate out of its pair
    InvalidCharacter, // ignoring case met bytes that are no character of the encoding
    OutOfMemory,
    NeverEnds,        // the replacing in one line would never end
    WorkFile,         // the work file cannot be created, written or flushed
    TempFolder,       // a dry run's temporary file cannot be made or written in $TMPDIR (else /tmp)
    Read,             // reading the file failed
    Commit,           // the new content cannot be put in the file's place
    NotWritable,      // the file may not be written
    AppendOpen,       // the file cannot be opened for appending
    AppendWrite,      // the appended bytes cannot be written or flushed
    Cancelled,        // the caller stopped the operation (textops::Progress)
    EncodingContradiction, // the start of the file is UTF-8, a later part is not
    NotValidInEncoding,    // the file's bytes are not valid in the encoding the user chose
    TextNotRepresentable,  // a typed text holds a character the file's encoding cannot hold
    TextInvalid,           // a typed text is no text of its encoding
    Changed,          // another program changed, moved or replaced the file meanwhile
    Locked,           // another Tarn kept the file locked for longer than the wait allows
    AppendUndo,       // the appended bytes failed and could not be taken back either
    Backup,           // the old content could not be kept as a backup (the file is as it was)
    WorkFileReplaced, // another program put something else under the work file's name
    TooManyOpenFiles, // the process (EMFILE) or the system (ENFILE) may open no more files
    RegexLimit,       // matching a regular expression reached a limit (backtracking, nesting, time)
    WholeFileTooLarge, // the file is too large to be matched as one text (multi-line)
    Stale,            // the file is no longer as an earlier look found it (FileOptions::expected)
};

} // namespace textops
