// signalFreeThread(): a thread started with every signal blocked, so that it never runs a handler.
#pragma once

#include <signal.h>

#include <thread>
#include <utility>

namespace textops {

// Starts `body` on a new thread that never runs a signal handler, so that
// signals stay with the threads that may act on them. A new thread takes the
// signal mask of the one that starts it: every signal is blocked meanwhile,
// and the caller's mask is restored after. Throws what std::thread throws.
template <class Body>
std::thread signalFreeThread(Body&& body)
{
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        std::thread thread(std::forward<Body>(body));
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return thread;
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
}

} // namespace textops
