// Listener: what hears a many-file run: each path's events in path order, the progress, the summary.
#pragma once

#include <cstdint>
#include <string>

#include "textops/pass/DiffObserver.h"
#include "batch/SkipReason.h"
#include "batch/Summary.h"
#include "textops/Outcome.h"

namespace batch {

// Hears what a many-file run (batch/Batch.h) does. tarn-cli prints what it
// hears; a window shows it.
//
// Threads: the calls come one at a time, never two at once, from the thread
// that called run() or from one of its workers, whichever delivers at that
// moment; a listener that hands them on to a user-interface thread must do
// that itself (a queued signal, say). The events of a path,
// fileDone(), fileSkipped(), fileFailed() and notice(), come in path order
// (each folder's entries sorted by name), and one path's events are never
// mixed with another's; progress() and waitingForFile() come as they happen,
// between them. finished() comes last, on the thread that called run().
// While a call runs the others wait: a listener keeps its calls short. A call
// that throws ends the run: run() throws that exception once its workers
// have stopped, and the listener hears nothing more.
class Listener {
public:
    virtual ~Listener() = default;

    // The file at `path` came to `outcome`. In a dry run `changes` holds what
    // the file would become (nothing for a file that failed); a file reported
    // done keeps its new content after a power cut.
    virtual void fileDone(const std::string& path, const textops::Outcome& outcome, const textops::FileDiff& changes) = 0;

    // The file or folder at `path` was left alone for `reason` (`error`: the
    // errno of an unreadable one, else 0).
    virtual void fileSkipped(const std::string& path, SkipReason reason, int error) = 0;

    // The path could not be handled at all: a path named that is not there
    // or cannot be read, a folder that cannot be read (`error`: errno), or a file whose
    // handling threw (`error` 0, `what`: the exception's text, out of memory
    // say). It counts as failed; the other files go on.
    virtual void fileFailed(const std::string& path, int error, const std::string& what) = 0;

    // Something to tell about a named folder that changes nothing else: the
    // ignore rules of its git work tree cannot be read.
    virtual void notice(const std::string& path, const std::string& message) = 0;

    // A worker has waited about a second for another program (another Tarn)
    // to unlock the file at `path`; the wait goes on, bounded.
    virtual void waitingForFile(const std::string& /*path*/) {}

    // A worker starts on the file at `current`; `filesDone` files are
    // handled so far (in any order: not all of them are delivered yet).
    virtual void progress(std::uint64_t /*filesDone*/, const std::string& /*current*/) {}

    // The run is over: every file handled, or the caller stopped it.
    virtual void finished(const Summary& summary) = 0;
};

} // namespace batch
