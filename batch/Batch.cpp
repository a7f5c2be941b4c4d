#include "batch/Batch.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "batch/DiffRecorder.h"
#include "batch/FileCheck.h"
#include "batch/FileWalker.h"
#include "batch/GitIgnore.h"
#include "batch/OrderedDelivery.h"
#include "textops/FileAppend.h"
#include "textops/FileReplace.h"
#include "textops/OutcomeOf.h"
#include "textops/base/Progress.h"
#include "textops/RegexReplace.h"
#include "textops/durable/FlushGroup.h"
#include "textops/encoding/Iconv.h"

namespace batch {

namespace {

struct Job {
    std::uint64_t number = 0;
    std::string path; // as shown; opened only for a path named
    bool named = false;
    // A file found in a folder: the folder, open, and its name there.
    std::shared_ptr<const textops::UniqueFd> folder;
    std::string name;
    textops::FileStamp stamp; // the file as a dry run found it, when known
};

// The files found, waiting for a worker; bounded by the delivery's window.
class JobQueue {
public:
    void push(Job job)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }
    // The next job in the order pushed; false once closed and empty.
    bool pop(Job& job)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return closed_ || !jobs_.empty(); });
        if (jobs_.empty())
            return false;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        return true;
    }
    void close()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Job> jobs_;
    bool closed_ = false;
};

// Workers by default: each spends most of its time waiting for the disk to
// flush its file, during which others can work; measured on a tree of small
// files, eight a core ran three times as fast as one a core.
unsigned defaultWorkers()
{
    unsigned cores = 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        cores = static_cast<unsigned>(CPU_COUNT(&set));
    else if (std::thread::hardware_concurrency() > 0)
        cores = std::thread::hardware_concurrency();
    return std::min(cores * 8, 64u);
}

// The descriptors the process may hold (its soft limit).
std::uint64_t descriptorLimit()
{
    struct rlimit rl {};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return 1024;
    return rl.rlim_cur == RLIM_INFINITY ? UINT64_MAX : static_cast<std::uint64_t>(rl.rlim_cur);
}

// Descriptors a run needs whatever its workers: the standard streams, the
// libraries', the walk's folders.
constexpr std::uint64_t kBaseDescriptors = 24;
// And for each worker: the file and its folder, the work file, a backup's,
// the conversions, and its files waiting in a flush group.
constexpr std::uint64_t kDescriptorsPerWorker = 16;

// As many workers as asked, as far as the descriptors go: with a low `ulimit
// -n` a run has fewer workers and completes, where each worker more would
// only fail files for want of a descriptor.
// Files found ahead keep room for at least this many (each may hold its folder
// open), so that the workers always have files to take.
constexpr std::uint64_t kWindowReserve = 64;

unsigned workersFor(unsigned wanted, std::uint64_t limit)
{
    const std::uint64_t reserve = kBaseDescriptors + kWindowReserve;
    const std::uint64_t fits = limit > reserve ? (limit - reserve) / kDescriptorsPerWorker : 0;
    return static_cast<unsigned>(std::clamp<std::uint64_t>(fits, 1, wanted));
}

// How many files may be found ahead of the oldest not yet told. Rewrites are
// committed in groups, and a file is told only once its group is: room for
// two whole groups (one filling while the other is committed) and what the
// workers hold.
// Each file found ahead may hold its folder open: with few descriptors, few
// are found ahead (a group then closes when its files are waited for).
std::uint64_t deliveryWindow(const Settings& settings, unsigned jobs, std::uint64_t limit)
{
    std::uint64_t window = std::max<std::uint64_t>(64, std::uint64_t{jobs} * 8);
    if (settings.operation == Settings::Operation::Replace && !settings.dryRun)
        window = std::max<std::uint64_t>(window, 2 * textops::FlushGroup::Limits{}.files + jobs);
    const std::uint64_t spare = limit > kBaseDescriptors + kDescriptorsPerWorker * jobs
                                    ? limit - kBaseDescriptors - kDescriptorsPerWorker * jobs
                                    : 0;
    return std::clamp<std::uint64_t>(spare, 4, window);
}

// Keeps a file's changed lines until they are delivered: the first ones, up
// to a bound on their number and their bytes, so that a file of millions of
// changed lines keeps its memory; the rest are counted.
struct LineRecorder final : textops::LineObserver {
    static constexpr std::size_t kLines = 100000;
    static constexpr std::size_t kBytes = std::size_t{16} << 20;

    void lineChanged(textops::LineChange change) override
    {
        const std::size_t size = change.before.size() + change.after.size();
        if (lines.size() >= kLines || bytes + size > kBytes) {
            ++leftOut;
            return;
        }
        bytes += size;
        lines.push_back(std::move(change));
    }

    std::vector<textops::LineChange> lines;
    std::size_t bytes = 0;
    std::uint64_t leftOut = 0;
};

class Run {
public:
    Run(const Settings& settings, Listener& listener, const std::atomic<bool>* stop)
        : settings_(settings), listener_(listener), stop_(stop),
          replace_(settings.operation == Settings::Operation::Replace),
          jobs_(workersFor(settings.jobs > 0 ? settings.jobs : defaultWorkers(), descriptorLimit())),
          delivery_(deliveryWindow(settings, jobs_, descriptorLimit()))
    {
    }

    Summary run()
    {
        std::vector<std::thread> workers;
        for (unsigned k = 0; k < jobs_; ++k)
            workers.emplace_back([this] { work(); });

        std::unique_ptr<GitIgnore> git;
        if (!settings_.selection.noIgnore)
            git = std::make_unique<GitIgnore>();
        FileWalker walker(settings_.selection, settings_.backupSuffix, git.get());
        auto visit = [&](FileWalker::Entry e) {
            if (stopping()) {
                stopped_ = true;
                return false;
            }
            found(std::move(e));
            return true;
        };
        auto stopWorkers = [&] {
            queue_.close();
            for (std::thread& t : workers)
                t.join();
        };
        try {
            if (!settings_.files.empty()) {
                for (const Settings::ListedFile& file : settings_.files) {
                    if (stopping()) {
                        stopped_ = true;
                        break;
                    }
                    if (!seen_.firstTime(identityOfPath(file.path, settings_.selection.follow), !replace_)) {
                        const std::uint64_t n = delivery_.take();
                        delivery_.finish(n, skipped(file.path, SkipReason::SameFile, 0));
                        continue;
                    }
                    queue_.push(Job{delivery_.take(), file.path, false, {}, {}, file.stamp});
                }
            } else if (settings_.paths.empty()) {
                walker.walk(".", "", visit);
            } else {
                for (const std::string& path : settings_.paths) {
                    if (!walker.walk(path, path, visit))
                        break;
                }
            }
        } catch (...) {
            stopWorkers(); // the files handed out are finished; none is cut short
            throw;
        }
        stopWorkers();

        if (stopped_)
            summary_.stop();
        else if (settings_.files.empty())
            summary_.setUnmatchedIncludes(walker.unmatchedIncludes());
        tell([&] { listener_.finished(summary_); });
        if (failure_)
            std::rethrow_exception(failure_);
        return summary_;
    }

private:
    // Follows one file's operation: stops it when the run is stopped, and
    // tells the listener when it waits for the file.
    class FileProgress final : public textops::Progress {
    public:
        FileProgress(Run& run, const std::string& path) : run_(run), path_(path) {}
        void advanced(std::uint64_t, std::uint64_t) override {}
        bool cancelRequested() override { return run_.stopping(); }
        void waitingForFile() override
        {
            run_.tell([&] { run_.listener_.waitingForFile(path_); });
        }

    private:
        Run& run_;
        const std::string& path_;
    };

    bool stopping() const
    {
        return (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) ||
               listenerFailed_.load(std::memory_order_relaxed);
    }

    // Calls the listener: one call at a time, and none after one threw.
    template <class Call>
    void tell(Call&& call)
    {
        std::lock_guard<std::mutex> lock(listenerMutex_);
        if (failure_)
            return;
        try {
            call();
        } catch (...) {
            failure_ = std::current_exception();
            listenerFailed_ = true;
        }
    }

    // What the walker found, in order: a file for the workers, or what is
    // told at once.
    void found(FileWalker::Entry e)
    {
        const std::uint64_t n = delivery_.take();
        OrderedDelivery::Piece piece;
        switch (e.kind) {
        case FileWalker::Entry::Kind::File:
            // A file that another path led to already: one operation a file.
            // An append writes the file in place: two names of one inode are
            // then one file (a replace gives each name a file of its own).
            if (!replace_ && !e.identity.known && e.folder)
                addInode(e.identity, e.folder->get(), e.name);
            if (!seen_.firstTime(e.identity, !replace_)) {
                piece = skipped(e.path, SkipReason::SameFile, 0);
                break;
            }
            queue_.push(Job{n, std::move(e.path), e.named, std::move(e.folder), std::move(e.name), {}});
            return;
        case FileWalker::Entry::Kind::Skipped:
            piece = skipped(e.path, e.reason, e.error);
            break;
        case FileWalker::Entry::Kind::Failed:
            piece = failed(e.path, e.error, {});
            break;
        case FileWalker::Entry::Kind::Notice:
            piece.deliver = [this, path = e.path, message = e.message] {
                tell([&] { listener_.notice(path, message); });
            };
            break;
        }
        delivery_.finish(n, std::move(piece));
    }

    OrderedDelivery::Piece skipped(const std::string& path, SkipReason reason, int error)
    {
        OrderedDelivery::Piece piece;
        piece.deliver = [this, path, reason, error] { tell([&] { listener_.fileSkipped(path, reason, error); }); };
        piece.tally = [this, reason] { summary_.skipped(reason); };
        return piece;
    }

    OrderedDelivery::Piece failed(const std::string& path, int error, const std::string& what)
    {
        OrderedDelivery::Piece piece;
        piece.deliver = [this, path, error, what] { tell([&] { listener_.fileFailed(path, error, what); }); };
        piece.tally = [this, path] { summary_.failed(path); };
        return piece;
    }

    void work()
    {
        Job job;
        while (queue_.pop(job)) {
            if (stopping()) {
                // Not started: its turn passes with nothing to tell.
                stopped_ = true;
                delivery_.finish(job.number, {});
                continue;
            }
            // On its way to the open group, which is not committed early meanwhile.
            flushGroup_.announce();
            tell([&] { listener_.progress(filesDone_.load(std::memory_order_relaxed), job.path); });
            OrderedDelivery::Piece piece;
            try {
                piece = handle(job);
            } catch (const std::exception& e) {
                // Out of memory, say: that file failed, the others go on, and
                // its turn in the delivery comes all the same.
                piece = failed(job.path, 0, e.what());
            }
            // In the group or not: before this thread may wait for the group
            // (delivering), so that it does not wait for itself.
            flushGroup_.withdraw();
            ++filesDone_;
            delivery_.finish(job.number, std::move(piece));
        }
    }

    OrderedDelivery::Piece handle(const Job& job)
    {
        // A file found in a folder is opened by its name in that folder,
        // never by its path again; a path named is opened as it stands.
        const bool followLink = job.named || settings_.selection.follow;
        const int folder = job.folder ? job.folder->get() : AT_FDCWD;
        const std::string& name = job.folder ? job.name : job.path;
        int error = 0;
        if (const auto reason =
                checkFile(folder, name, followLink, settings_.selection.binaryAsText, settings_.encoding, error)) {
            // No descriptor left to look at it with: not a file that cannot be
            // read, but a failure of the run that the user must hear of.
            if (*reason == SkipReason::Unreadable && (error == EMFILE || error == ENFILE))
                return told(job, textops::Outcome::failedWith(textops::Failure::TooManyOpenFiles, "open", error));
            // A file a dry run found, gone since: what the user chose from is
            // no longer there, which is no unreadable file.
            if (*reason == SkipReason::Unreadable && error == ENOENT && job.stamp.known())
                return told(job, textops::Outcome::failedWith(textops::Failure::Stale, "open", error));
            // A path the user named is always taken: one that cannot be read
            // is a failure of the run, not a file passed over.
            if (*reason == SkipReason::Unreadable && job.named)
                return failed(job.path, error, {});
            return skipped(job.path, *reason, error);
        }

        textops::FileOptions options;
        options.encoding = settings_.encoding;
        options.asciiFiles = settings_.asciiFiles;
        options.maxCount = settings_.maxCount;
        options.textForm = settings_.textForm;
        FileProgress progress(*this, job.path);
        options.progress = &progress;
        options.backupSuffix = settings_.backupSuffix.value_or("");
        options.flushGroup = &flushGroup_;
        options.folderHold = job.folder; // the rewrite may wait for its group after this job is done
        options.workFileBesideFile = true;
        if (job.stamp.known())
            options.expected = job.stamp;
        // A dry run's changes wait for the file's turn, beyond a bound in a
        // temporary file: the worker never waits for the delivery, and so
        // never holds a file's lock while it waits.
        DiffRecorder recorder;
        if (settings_.dryRun)
            options.preview = &recorder;
        LineRecorder lines;
        if (settings_.recordLines)
            options.lines = &lines;
        const textops::Outcome outcome = job.folder ? operate(textops::FileAt{folder, job.name, job.path, followLink}, options)
                                                    : operate(job.path, options);
        auto changes = std::make_shared<textops::FileDiff>();
        if (!outcome.failed()) {
            *changes = std::move(recorder.diff());
            changes->lines = std::move(lines.lines);
            changes->linesLeftOut = lines.leftOut;
        }
        return told(job, outcome, std::move(changes));
    }

    // The one-file operation on a file given by its path or by its folder and name.
    template <class File>
    textops::Outcome operate(const File& file, const textops::FileOptions& options)
    {
        if (!replace_)
            return textops::appendLine(file, settings_.content, settings_.ifAbsent, settings_.matchCase, options);
        if (settings_.regex)
            return textops::replaceRegexInFile(file, *settings_.regex, options);
        return textops::replaceInFile(file, settings_.find, settings_.replacement, settings_.matchCase, options);
    }

    // What is delivered and counted of a file's outcome.
    OrderedDelivery::Piece told(const Job& job, const textops::Outcome& outcome,
                                std::shared_ptr<const textops::FileDiff> changes = std::make_shared<textops::FileDiff>())
    {
        OrderedDelivery::Piece piece;
        auto result = std::make_shared<textops::Outcome>(outcome);
        if (outcome.flushTicket) {
            // Committed with its group: told once the group is, done (and on
            // the disk) or failed (and as it was).
            piece.before = [this, result] { *result = settled(*result); };
        }
        piece.deliver = [this, path = job.path, result, changes = std::move(changes)] {
            tell([&] { listener_.fileDone(path, *result, *changes); });
        };
        piece.tally = [this, path = job.path, result] {
            if (result->failed()) {
                if (result->failure == textops::Failure::Cancelled && stopping())
                    stopped_ = true; // left as it was because the run was stopped: not counted
                else
                    summary_.failed(path);
            } else if (result->done()) {
                summary_.changed(result->count);
            } else {
                summary_.unchanged();
            }
        };
        return piece;
    }

    // The outcome of a rewrite once its group is committed.
    textops::Outcome settled(const textops::Outcome& outcome)
    {
        textops::Outcome result;
        try {
            result = textops::outcomeOf([&] {
                flushGroup_.waitFor(outcome.flushTicket);
                return outcome;
            });
        } catch (const std::exception& e) {
            // Not the engine's own error: the file was not renamed all the same.
            result = textops::Outcome::failedWith(textops::Failure::Commit, e.what());
        }
        if (result.failed()) {
            result.workFile = outcome.workFile;
            result.encoding = outcome.encoding;
        }
        result.flushTicket = {};
        return result;
    }

    const Settings& settings_;
    Listener& listener_;
    const std::atomic<bool>* const stop_;
    const bool replace_;
    const unsigned jobs_;
    textops::FlushGroup flushGroup_{jobs_};
    OrderedDelivery delivery_;
    Summary summary_;
    JobQueue queue_;
    SeenFiles seen_; // the walking thread's
    std::atomic<std::uint64_t> filesDone_{0};
    std::atomic<bool> stopped_{false};
    std::mutex listenerMutex_;
    std::exception_ptr failure_; // the first exception a listener call threw
    std::atomic<bool> listenerFailed_{false};
};

} // namespace

Summary run(const Settings& settings, Listener& listener, const std::atomic<bool>* stop)
{
    // The code pages' conversions loaded before the workers start: a worker
    // that loads one needs a descriptor at that moment, which the others may
    // hold, and a moment without one must not read as a conversion the
    // system lacks.
    for (const char* codePage : {"GBK", "GB18030"}) {
        textops::keepConversionLoaded(codePage, "UTF-8");
        textops::keepConversionLoaded("UTF-8", codePage);
    }
    Run run(settings, listener, stop);
    return run.run();
}

} // namespace batch
