#include "cli/Batch.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/FileCheck.h"
#include "cli/FileWalker.h"
#include "cli/GitIgnore.h"
#include "cli/OrderedOutput.h"
#include "cli/Summary.h"
#include "cli/UnifiedDiff.h"
#include "cli/WaitNotice.h"
#include "textops/FileAppend.h"
#include "textops/FileReplace.h"
#include "textops/durable/FlushGroup.h"
#include "textops/Report.h"

namespace cli {

namespace {

struct Job {
    std::uint64_t number = 0;
    std::string path;
    bool named = false;
};

// The files found, waiting for a worker; bounded by the output's window.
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

class Run {
public:
    Run(const CommandLine& cl, const TerminalText& terminal)
        : cl_(cl), terminal_(terminal), replace_(cl.action == CommandLine::Action::Replace),
          color_(cl.dryRun && colorWanted(cl.color)), jobs_(cl.jobs > 0 ? cl.jobs : defaultWorkers()),
          output_(std::max<std::uint64_t>(64, std::uint64_t{jobs_} * 8)),
          summary_(replace_ ? Summary::Operation::Replace : Summary::Operation::Append, cl.dryRun)
    {
        // Every text is converted before any file is looked at.
        if (replace_) {
            find_ = terminal.toUtf8(cl.find, "FIND");
            replacement_ = terminal.toUtf8(cl.replace, "REPLACE");
        } else {
            content_ = terminal.toUtf8(cl.content, "CONTENT");
        }
    }

    int run()
    {
        std::vector<std::thread> workers;
        for (unsigned k = 0; k < jobs_; ++k)
            workers.emplace_back([this] { work(); });

        std::unique_ptr<GitIgnore> git;
        if (!cl_.noIgnore)
            git = std::make_unique<GitIgnore>();
        FileWalker::Settings settings;
        settings.includes = cl_.includes;
        settings.excludes = cl_.excludes;
        settings.hidden = cl_.hidden;
        settings.follow = cl_.follow;
        settings.backupSuffix = cl_.backupSuffix;
        FileWalker walker(settings, git.get());
        auto visit = [&](FileWalker::Entry e) { found(std::move(e)); };
        auto stopWorkers = [&] {
            queue_.close();
            for (std::thread& t : workers)
                t.join();
        };
        try {
            if (cl_.paths.empty()) {
                walker.walk(".", "", visit);
            } else {
                for (const std::string& path : cl_.paths)
                    walker.walk(path, path, visit);
            }
        } catch (...) {
            stopWorkers(); // the files handed out are finished; none is cut short
            throw;
        }
        stopWorkers();

        const std::string line = summary_.line() + "\n";
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0 ||
            !output_.stdoutOk()) {
            const int error = output_.stdoutOk() ? errno : output_.stdoutError();
            const std::string msg = std::string("tarn-cli: cannot write the outcome to standard output: ") +
                                    std::strerror(error) + "\n";
            std::fwrite(msg.data(), 1, msg.size(), stderr); // the last place to tell it; the status still says what happened
        }
        return summary_.exitStatus();
    }

private:
    // What the walker found, in order: a file for the workers, or what it
    // tells at once.
    void found(FileWalker::Entry e)
    {
        const std::uint64_t n = output_.take();
        OrderedOutput::Piece piece;
        switch (e.kind) {
        case FileWalker::Entry::Kind::File:
            queue_.push(Job{n, std::move(e.path), e.named});
            return;
        case FileWalker::Entry::Kind::Skipped:
            piece = skipped(e.path, e.reason, e.error);
            break;
        case FileWalker::Entry::Kind::Failed:
            piece.err = "tarn-cli: " + e.path + ": " + std::strerror(e.error) + "\n";
            piece.tally = [this, path = e.path] { summary_.failed(path); };
            break;
        case FileWalker::Entry::Kind::Notice:
            piece.err = "tarn-cli: " + e.path + ": " + e.message + "\n";
            break;
        }
        output_.finish(n, std::move(piece));
    }

    OrderedOutput::Piece skipped(const std::string& path, SkipReason reason, int error)
    {
        OrderedOutput::Piece piece;
        if (cl_.verbose) {
            piece.out = path + ": skipped (" + skipReasonName(reason) +
                        (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) + ")\n";
        }
        piece.tally = [this, reason] { summary_.skipped(reason); };
        return piece;
    }

    void work()
    {
        Job job;
        while (queue_.pop(job)) {
            OrderedOutput::Piece piece;
            try {
                piece = handle(job);
            } catch (const std::exception& e) {
                // Out of memory, say: that file failed, the others go on, and
                // its turn in the output comes all the same.
                piece = OrderedOutput::Piece{};
                piece.err = "tarn-cli: " + job.path + ": " + e.what() + "\n";
                piece.tally = [this, path = job.path] { summary_.failed(path); };
            }
            output_.finish(job.number, std::move(piece));
        }
    }

    OrderedOutput::Piece handle(const Job& job)
    {
        int error = 0;
        if (const auto reason = checkFile(job.path, job.named || cl_.follow, cl_.binaryAsText, error))
            return skipped(job.path, *reason, error);

        textops::FileOptions options;
        options.encoding = cl_.encoding;
        options.textForm = terminal_.passesBytes() ? textops::TextForm::AsBytes : textops::TextForm::Utf8;
        WaitNotice waitNotice(terminal_, "tarn-cli: " + job.path + ": ");
        options.progress = &waitNotice;
        options.backupSuffix = cl_.backupSuffix.value_or("");
        options.flushGroup = &flushGroup_;
        options.workFileBesideFile = true;
        // A large diff goes out early, once this file's turn has come.
        std::unique_ptr<UnifiedDiff> diff;
        if (cl_.dryRun) {
            diff = std::make_unique<UnifiedDiff>(job.path, terminal_, color_, [&](std::string& text) {
                output_.writeEarly(job.number, text);
            });
            options.preview = diff.get();
        }
        const textops::Outcome outcome =
            replace_ ? textops::replaceInFile(job.path, find_, replacement_, cl_.matchCase, options)
                     : textops::appendLine(job.path, content_, cl_.ifAbsent, cl_.matchCase, options);

        OrderedOutput::Piece piece;
        if (diff)
            piece.out = diff->finish();
        const textops::Report report = textops::report(replace_ ? textops::Operation::Replace : textops::Operation::Append,
                                                       outcome, textops::FrontEnd::ManyFiles);
        const std::string& closing = report.closing;
        if (!report.notice.empty())
            piece.err += "tarn-cli: " + job.path + ": " + terminal_.toTerminal(report.notice) + "\n";
        if (outcome.failed()) {
            // The two errors that end an operation at once are worded in ASCII.
            const std::string message = report.atOnce ? report.failure : terminal_.toTerminal(report.failure);
            piece.err += "tarn-cli: " + job.path + ": " + message + "\n";
            piece.tally = [this, path = job.path] { summary_.failed(path); };
        } else if (outcome.done()) {
            piece.out += job.path + ": " + terminal_.toTerminal(closing) + "\n";
            // Reported once its rename is on the disk too.
            piece.before = [this, ticket = outcome.flushTicket] { flushGroup_.waitFor(ticket); };
            piece.tally = [this, count = outcome.count] { summary_.changed(count); };
        } else {
            if (cl_.verbose)
                piece.out += job.path + ": " + terminal_.toTerminal(closing) + "\n";
            piece.tally = [this] { summary_.unchanged(); };
        }
        return piece;
    }

    const CommandLine& cl_;
    const TerminalText& terminal_;
    const bool replace_;
    const bool color_;
    const unsigned jobs_;
    std::string find_;
    std::string replacement_;
    std::string content_;
    textops::FlushGroup flushGroup_{jobs_};
    OrderedOutput output_;
    Summary summary_;
    JobQueue queue_;
};

} // namespace

int runBatch(const CommandLine& cl, const TerminalText& terminal)
{
    Run run(cl, terminal);
    return run.run();
}

} // namespace cli
