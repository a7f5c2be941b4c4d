// callHandler(): a dialog's handler run, an exception that escapes it reported as the application framework reports it.
#pragma once

#include <functional>

namespace platform {

// Runs a handler of a dialog. An exception that escapes it is reported the way
// the application framework reports it, and the dialog goes on:
// std::invalid_argument as "Encountered an improper argument." with the stop
// icon, std::bad_alloc as "Out of memory.", a typed character that the code page
// cannot hold with its own message.
void callHandler(const std::function<void()>& handler);

} // namespace platform
