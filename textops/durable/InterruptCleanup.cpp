// InterruptCleanup: the files an operation is still writing removed when a signal ends the process.
#include "textops/durable/InterruptCleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace textops {

// A registered name. Nodes are only ever added to the list, never freed: the
// handler may walk the list at any moment. A node whose file is gone is
// reused by the next registration.
struct CleanupNode {
    std::atomic<int> state{0}; // 0: free, 1: a file to remove, 2: being filled in
    int dir = AT_FDCWD;
    char path[PATH_MAX];
    CleanupNode* next = nullptr; // set before the node is published, never changed after
};

namespace {

std::atomic<CleanupNode*> head{nullptr};

// Threads between creating a file and registering it (SignalsHeldBack), and
// whether a signal is ending the process. A signal held back in one thread can
// still come to another: the handler then waits for the first to register.
std::atomic<int> creating{0};
std::atomic<bool> stopping{false};

void pauseBriefly()
{
    struct timespec ms = {0, 1000000};
    ::nanosleep(&ms, nullptr);
}

// Signals raised by a fault of the program itself: never held back (a fault
// while it is blocked kills the process at once, with no clean-up).
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS};

// Every signal whose default action ends the process, SIGXFSZ aside, and
// SIGKILL and SIGSTOP, which cannot be caught.
std::vector<int> endingSignals()
{
    std::vector<int> sigs = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                             SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM,
                             SIGPROF, SIGSYS,  SIGIO};
#if defined(SIGSTKFLT)
    sigs.push_back(SIGSTKFLT);
#endif
#if defined(SIGPWR)
    sigs.push_back(SIGPWR);
#endif
#if defined(SIGRTMIN)
    // SIGRTMIN is the first one the C library leaves to programs.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        sigs.push_back(sig);
#endif
    return sigs;
}

bool isFault(int sig)
{
    for (int f : kFaultSignals)
        if (f == sig)
            return true;
    return false;
}

// The handler may only use what is safe in a signal handler: lock-free
// atomics, the names already in place, unlinkat(), signal() and raise().
// Every other signal is held back while it runs (sa_mask), so that a second
// one cannot cut the clean-up short.
extern "C" void removePendingFiles(int sig)
{
    // Another thread may have just created a file it has not registered yet:
    // let it (a fault is the program's own and waits for nothing).
    stopping.store(true);
    if (!isFault(sig)) {
        for (int waited = 0; creating.load() > 0 && waited < 2000; ++waited)
            pauseBriefly();
    }
    for (CleanupNode* n = head.load(); n != nullptr; n = n->next)
        if (n->state.load() == 1)
            ::unlinkat(n->dir, n->path, 0);
    ::signal(sig, SIG_DFL);
    // Held back until the handler returns, then it ends the process by its
    // default action; a fault comes again at once when the handler returns.
    ::raise(sig);
}

} // namespace

void installInterruptCleanup()
{
    for (int sig : endingSignals()) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
            continue;
        struct sigaction sa {};
        sa.sa_handler = removePendingFiles;
        sigfillset(&sa.sa_mask);
        // Not worth reporting: without it that signal only leaves a work file behind.
        ::sigaction(sig, &sa, nullptr);
    }
    // A write past the file-size limit then fails with EFBIG: the operation
    // reports it and cleans up like after a full disk.
    struct sigaction old {};
    if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
}

void InterruptCleanup::set(const std::string& path)
{
    if (!path.empty() && path[0] == '/') {
        set(AT_FDCWD, path);
        return;
    }
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) {
        clear();
        return; // no name to remove it by: it is removed on the normal paths only
    }
    set(AT_FDCWD, std::string(cwd) + "/" + path);
}

void InterruptCleanup::set(int dirfd, const std::string& name)
{
    clear();
    if (name.size() >= PATH_MAX)
        return; // no file can have such a name: it could not have been made
    for (CleanupNode* n = head.load(); n != nullptr; n = n->next) {
        int expected = 0;
        if (n->state.compare_exchange_strong(expected, 2)) {
            n->dir = dirfd;
            std::memcpy(n->path, name.c_str(), name.size() + 1);
            n->state.store(1);
            node_ = n;
            return;
        }
    }
    CleanupNode* n = new CleanupNode;
    n->state.store(2);
    n->dir = dirfd;
    std::memcpy(n->path, name.c_str(), name.size() + 1);
    n->next = head.load();
    while (!head.compare_exchange_weak(n->next, n)) {
    }
    n->state.store(1);
    node_ = n;
}

void InterruptCleanup::clear()
{
    if (node_ != nullptr) {
        node_->state.store(0);
        node_ = nullptr;
    }
}

SignalsHeldBack::SignalsHeldBack()
{
    sigset_t held;
    sigemptyset(&held);
    for (int sig : endingSignals())
        if (!isFault(sig))
            sigaddset(&held, sig);
    // Cannot fail with a valid set and `how`.
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    // Told apart from the handler in another thread by the two flags: either
    // it sees this thread at work and waits, or this thread sees it and makes
    // nothing more, waiting for the end it is bringing.
    creating.fetch_add(1);
    while (stopping.load()) {
        creating.fetch_sub(1);
        for (;;)
            pauseBriefly();
    }
}

SignalsHeldBack::~SignalsHeldBack()
{
    creating.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace textops
