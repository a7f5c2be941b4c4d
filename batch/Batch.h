// run(): the many-file engine: the paths walked, each file its own operation on a bounded pool of workers, what each came to told in path order.
#pragma once

#include <atomic>

#include "batch/Listener.h"
#include "batch/Settings.h"
#include "batch/Summary.h"

namespace batch {

// The many-file engine: walks the paths (batch/FileWalker.h) on the calling
// thread and hands each file to a bounded pool of workers, each file its own
// one-file operation of the engine (its own encoding, its own rewrite,
// nothing written when nothing matched; a failure in one does not stop the
// others). The rewrites are committed in groups (textops/durable/FlushGroup.h):
// a few flushes to the disk for a whole group, and a file is reported done
// once its new content and its name are on the disk. What each
// file came to goes to `listener` in path order (batch/Listener.h), then the
// summary.
//
// `stop`, when given, may be set from any thread: no file is started after
// it is seen, and a file in the middle of its operation is left as it was
// (its outcome then says so, Failure::Cancelled, and it is not counted);
// the files handled before are reported, then the summary, which says it
// was stopped.
//
// Returns the summary. Throws what the walk or the listener threw (out of
// memory, say), once the files in hand are finished.
Summary run(const Settings& settings, Listener& listener, const std::atomic<bool>* stop = nullptr);

} // namespace batch
