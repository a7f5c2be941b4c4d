// InterruptCleanup: the files an operation is still writing removed when a signal ends the process.
#pragma once

#include <signal.h>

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
// handles or ignores are left as they are. A SIGKILL cannot be caught: a work
// file may then stay behind; the named file is whole either way.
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
