// PrepareWebEngineSandbox(): the browser engine's sandbox switched off, with a line that says so, in a process that runs as root (where it refuses to start).
#pragma once

#include <cstdio>

// The browser engine refuses to start its sandbox in a process that runs as
// root. When `runningAsRoot` and the engine's own switch
// (QTWEBENGINE_DISABLE_SANDBOX) is not set yet, sets it and says so in one
// line on `messages`; otherwise changes nothing, and the sandbox stays on
// unless the user turned it off. Call it before the application object exists.
// Returns whether the engine will run without its sandbox.
bool PrepareWebEngineSandbox(bool runningAsRoot, std::FILE* messages);
