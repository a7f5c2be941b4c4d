// InterruptCleanup: the files an operation is still writing removed, and a file being appended to cut back, when a signal ends the process.
#include "textops/durable/InterruptCleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace textops {

// What a node holds, by its state.
enum : int {
    kFree,    // nothing: the next registration may take it
    kArmed,   // a file to remove, or a file being appended to
    kFilling, // being filled in by the thread that took it
    kWriting, // a file being appended to, with a write under way
    kTaken,   // handled by the signal handler: never freed again
};

// A registered file: a name to remove, or a descriptor to cut back to a
// length. Nodes are only ever added to the list, never freed: the handler may
// walk the list at any moment. A node whose registration ended is reused by
// the next one.
struct CleanupNode {
    std::atomic<int> state{kFree};
    bool cutBack = false; // a file being appended to, else a file to remove
    // A backup to put back: `previous` renamed onto `path` (or, when it is
    // empty, `path` removed), unless `file` holds another inode than `inode`.
    bool restoresBackup = false;
    int dir = AT_FDCWD;
    char path[PATH_MAX];
    char previous[NAME_MAX + 1];
    char file[NAME_MAX + 1];
    dev_t device = 0;
    ino_t inode = 0;
    int fd = -1;
    off_t length = 0;
    pid_t thread = 0; // the thread that appends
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

// A thread that may not go on while a signal ends the process: it waits for
// that end.
[[noreturn]] void waitForTheEnd()
{
    for (;;)
        pauseBriefly();
}

// How long, in pauses of a millisecond, the handler waits for writes under
// way in other threads before it cuts their files back all the same (a write
// that hangs must not keep the process from ending).
constexpr int kWriteWaitPauses = 5000;

// A free node, or a new one, in the state kFilling.
CleanupNode* takeNode()
{
    for (CleanupNode* n = head.load(); n != nullptr; n = n->next) {
        int expected = kFree;
        if (n->state.compare_exchange_strong(expected, kFilling))
            return n;
    }
    CleanupNode* n = new CleanupNode;
    n->state.store(kFilling);
    n->next = head.load();
    while (!head.compare_exchange_weak(n->next, n)) {
    }
    return n;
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

// Takes a node for the handler; false when it holds nothing to clean up. A
// write under way in another thread is waited for, within what is left of
// the bound (`waited`); one in this thread is not under way while the
// handler runs.
bool takeForHandler(CleanupNode* n, pid_t self, int& waited)
{
    int state = n->state.load();
    for (;;) {
        if (state == kWriting && n->thread != self && waited < kWriteWaitPauses) {
            pauseBriefly();
            ++waited;
            state = n->state.load();
            continue;
        }
        if (state != kArmed && state != kWriting)
            return false;
        if (n->state.compare_exchange_strong(state, kTaken))
            return true;
        // It changed meanwhile: `state` holds what it is now.
    }
}

// Removes every registered file and cuts every file being appended to back to
// its old length.
void cleanUpRegistered()
{
    const pid_t self = ::gettid();
    int waited = 0;
    for (CleanupNode* n = head.load(); n != nullptr; n = n->next) {
        if (!takeForHandler(n, self, waited))
            continue;
        if (n->restoresBackup) {
            // The file was replaced already: its backup is the right one.
            struct stat st {};
            if (::fstatat(n->dir, n->file, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != n->device ||
                st.st_ino != n->inode)
                continue;
            if (n->previous[0] != '\0')
                ::renameat(n->dir, n->previous, n->dir, n->path);
            else
                ::unlinkat(n->dir, n->path, 0);
            continue;
        }
        if (!n->cutBack) {
            ::unlinkat(n->dir, n->path, 0);
            continue;
        }
        // Untouched when nothing reached it: a truncation would still change
        // its modification time.
        struct stat st {};
        if (::fstat(n->fd, &st) != 0 || st.st_size != n->length)
            ::ftruncate(n->fd, n->length);
    }
}

// The handler may only use what is safe in a signal handler: lock-free
// atomics, the names and descriptors already in place, unlinkat(), fstat(),
// ftruncate(), gettid(), signal() and raise(). Every other signal is held back
// while it runs (sa_mask), so that a second one cannot cut the clean-up short.
extern "C" void removePendingFiles(int sig)
{
    // Another thread may have just created a file it has not registered yet:
    // let it (a fault is the program's own and waits for nothing). Threads
    // that append start no new write from now on.
    stopping.store(true);
    if (!isFault(sig)) {
        for (int waited = 0; creating.load() > 0 && waited < 2000; ++waited)
            pauseBriefly();
    }
    cleanUpRegistered();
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
    CleanupNode* n = takeNode();
    n->cutBack = false;
    n->restoresBackup = false;
    n->dir = dirfd;
    std::memcpy(n->path, name.c_str(), name.size() + 1);
    n->state.store(kArmed);
    node_ = n;
}

void InterruptCleanup::clear()
{
    if (node_ != nullptr) {
        // One the handler took stays taken: the process is ending.
        int expected = kArmed;
        node_->state.compare_exchange_strong(expected, kFree);
        node_ = nullptr;
    }
}

CutBackOnSignal::CutBackOnSignal(int fd, off_t length) : node_(takeNode())
{
    node_->cutBack = true;
    node_->restoresBackup = false;
    node_->fd = fd;
    node_->length = length;
    node_->thread = ::gettid();
    node_->state.store(kArmed);
}

void CutBackOnSignal::beforeWrite()
{
    int expected = kArmed;
    if (node_->state.compare_exchange_strong(expected, kWriting)) {
        if (!stopping.load())
            return;
        // A signal is ending the process: its handler, which may be waiting
        // for this write, is to cut the file back instead.
        expected = kWriting;
        node_->state.compare_exchange_strong(expected, kArmed);
    }
    waitForTheEnd();
}

void CutBackOnSignal::afterWrite()
{
    // Fails only when the handler stopped waiting and took the file already.
    int expected = kWriting;
    node_->state.compare_exchange_strong(expected, kArmed);
}

void CutBackOnSignal::release()
{
    if (node_ == nullptr)
        return;
    int expected = kArmed;
    if (!node_->state.compare_exchange_strong(expected, kFree) && expected == kTaken)
        waitForTheEnd();
    node_ = nullptr;
}

RestoreBackupOnSignal::RestoreBackupOnSignal(int dirfd, const std::string& file, const struct stat& old,
                                             const std::string& backup, const std::string& previous)
{
    if (file.size() > NAME_MAX || backup.size() > NAME_MAX || previous.size() > NAME_MAX)
        return; // no such names: they could not have been made
    CleanupNode* n = takeNode();
    n->cutBack = false;
    n->restoresBackup = true;
    n->dir = dirfd;
    std::memcpy(n->path, backup.c_str(), backup.size() + 1);
    std::memcpy(n->previous, previous.c_str(), previous.size() + 1);
    std::memcpy(n->file, file.c_str(), file.size() + 1);
    n->device = old.st_dev;
    n->inode = old.st_ino;
    n->state.store(kArmed);
    node_ = n;
}

void RestoreBackupOnSignal::release()
{
    if (node_ == nullptr)
        return;
    int expected = kArmed;
    // Taken by the handler: a signal is ending the process, which is to end
    // before anything reports the backup as settled.
    if (!node_->state.compare_exchange_strong(expected, kFree) && expected == kTaken)
        waitForTheEnd();
    node_ = nullptr;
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
    if (stopping.load()) {
        creating.fetch_sub(1);
        waitForTheEnd();
    }
}

SignalsHeldBack::~SignalsHeldBack()
{
    creating.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace textops
