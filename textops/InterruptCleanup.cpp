#include "textops/InterruptCleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace textops {

// A registered name. Nodes are only ever added to the list, never freed: the
// handler may walk the list at any moment. A node whose file is gone is
// reused by the next registration.
struct CleanupNode {
    std::atomic<int> state{0}; // 0: free, 1: a file to remove, 2: being filled in
    char path[PATH_MAX];
    CleanupNode* next = nullptr; // set before the node is published, never changed after
};

namespace {

std::atomic<CleanupNode*> head{nullptr};

// The handler may only use what is safe in a signal handler: lock-free
// atomics, the names already in place and unlink().
extern "C" void removePendingFiles(int sig)
{
    for (CleanupNode* n = head.load(); n != nullptr; n = n->next)
        if (n->state.load() == 1)
            ::unlink(n->path);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

void installInterruptCleanup()
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL)
            continue;
        struct sigaction sa {};
        sa.sa_handler = removePendingFiles;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

void InterruptCleanup::set(const std::string& path)
{
    clear();
    std::string full = path;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return; // no name to remove it by: it is removed on the normal paths only
        full = std::string(cwd) + "/" + path;
    }
    if (full.size() >= PATH_MAX)
        return; // no file can have such a name: the work file could not have been made
    for (CleanupNode* n = head.load(); n != nullptr; n = n->next) {
        int expected = 0;
        if (n->state.compare_exchange_strong(expected, 2)) {
            std::memcpy(n->path, full.c_str(), full.size() + 1);
            n->state.store(1);
            node_ = n;
            return;
        }
    }
    CleanupNode* n = new CleanupNode;
    n->state.store(2);
    std::memcpy(n->path, full.c_str(), full.size() + 1);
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

} // namespace textops
