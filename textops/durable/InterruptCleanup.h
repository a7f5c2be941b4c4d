// InterruptCleanup: the files an operation is still writing removed, and a file being appended to cut back, when a signal ends the process.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace textops {

struct CleanupNode;

// Makes the files that an operation is still writing go away when a signal
// ends the process: every signal whose default action ends it (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the real-time signals, a crash
// such as SIGSEGV...). The registered files are removed and the process then
// ends by the same signal, as it would have. SIGXFSZ (a file-size limit,
// `ulimit -f`) is ignored instead, so that the write that passes the limit
// fails and is reported like a full disk. Signals that the program already
// handles or ignores are left as they are. A file being appended to
// (CutBackOnSignal) is cut back to its old length first. A SIGKILL cannot be
// caught: a work file may then stay behind, and a file being appended to may
// keep part of the line at its end; a rewritten file is whole either way.
void installInterruptCleanup();

// Registers a file for removal on such a signal for as long as it lives.
class InterruptCleanup {
public:
    InterruptCleanup() = default;
    ~InterruptCleanup() { clear(); }
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

    // `path` is relative to the current directory (as it is now) or absolute.
    void set(const std::string& path);
    // `name` in the folder open as `dirfd`, which must stay open while the
    // file is registered.
    void set(int dirfd, const std::string& name);
    void clear();

private:
    struct CleanupNode* node_ = nullptr;
};

// Cuts a file that is being appended to back to its length before the
// append when a signal ends the process meanwhile, so that it never keeps
// part of a line. The handler only calls fstat() and ftruncate() on the
// descriptor registered here, which must stay open while it is registered.
// A write under way in another thread is let finish first (else its bytes
// would land behind the cut), and no write starts once a signal is ending the
// process: every write of the appended bytes goes between beforeWrite() and
// afterWrite().
class CutBackOnSignal {
public:
    CutBackOnSignal(int fd, off_t length);
    ~CutBackOnSignal() { release(); }
    CutBackOnSignal(const CutBackOnSignal&) = delete;
    CutBackOnSignal& operator=(const CutBackOnSignal&) = delete;

    // Around each write. beforeWrite() does not return when a signal is
    // ending the process: the thread waits for that end.
    void beforeWrite();
    void afterWrite();
    // The append is complete (or taken back by the caller): nothing is cut
    // from now on. When a signal has cut the file back already, it does not
    // return but waits for the end the signal is bringing, so that nothing
    // reports as appended what is no longer there.
    void release();

private:
    struct CleanupNode* node_ = nullptr;
};

// Puts a file's backup back as it was when a signal ends the process before
// the file was replaced: the backup that had the name before (kept as
// `previous` in the same folder) renamed onto `backup` again, or, when there
// was none (`previous` empty), `backup` removed. Nothing is done once `file`
// holds another file than `old`: the new content took its name, and the
// backup is the one it needs. The handler calls only fstatat(), renameat()
// and unlinkat() in `dirfd`, which must stay open while this is registered.
class RestoreBackupOnSignal {
public:
    RestoreBackupOnSignal(int dirfd, const std::string& file, const struct stat& old, const std::string& backup,
                          const std::string& previous);
    ~RestoreBackupOnSignal() { release(); }
    RestoreBackupOnSignal(const RestoreBackupOnSignal&) = delete;
    RestoreBackupOnSignal& operator=(const RestoreBackupOnSignal&) = delete;

    // The file was replaced, or its backup put back: nothing to do any more.
    void release();

private:
    struct CleanupNode* node_ = nullptr;
};

// Holds back the signals that end the process while a scope runs, so that a
// file created in it is registered for removal before any of them can come:
// in this thread by its signal mask, and in every other thread because the
// handler waits for the scope to end before it removes the files. Faults
// (SIGSEGV and the like) are never held back.
class SignalsHeldBack {
public:
    SignalsHeldBack();
    ~SignalsHeldBack();
    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

private:
    sigset_t previous_;
};

} // namespace textops
