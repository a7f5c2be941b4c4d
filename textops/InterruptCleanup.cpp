#include "textops/InterruptCleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace textops {

namespace {

// The handler may only use what is safe in a signal handler: fixed buffers,
// lock-free flags and unlink().
constexpr int kSlots = 4;
char paths[kSlots][PATH_MAX];
std::atomic<int> inUse[kSlots];

extern "C" void removePendingFiles(int sig)
{
    for (int i = 0; i < kSlots; ++i)
        if (inUse[i].load() == 1)
            ::unlink(paths[i]);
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
        return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (inUse[i].compare_exchange_strong(expected, 2)) {
            std::memcpy(paths[i], full.c_str(), full.size() + 1);
            inUse[i].store(1);
            slot_ = i;
            return;
        }
    }
}

void InterruptCleanup::clear()
{
    if (slot_ >= 0) {
        inUse[slot_].store(0);
        slot_ = -1;
    }
}

} // namespace textops
