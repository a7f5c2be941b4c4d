// Watchdog: the test process ended when a call that must not block blocks.
#pragma once

#include <unistd.h>

// Ends the test process when a call that must not block blocks after all
// (SIGALRM's default action), instead of hanging the test run.
class Watchdog {
public:
    explicit Watchdog(unsigned seconds) { ::alarm(seconds); }
    ~Watchdog() { ::alarm(0); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
};
