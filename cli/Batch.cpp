#include "cli/Batch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "batch/Batch.h"
#include "batch/QuotedName.h"
#include "cli/JsonLines.h"
#include "cli/SummaryLine.h"
#include "cli/UnifiedDiff.h"
#include "cli/WaitNotice.h"
#include "textops/Messages.h"
#include "textops/Report.h"
#include "textops/encoding/FileEncoding.h"

namespace cli {

namespace {

// tarn-cli's listener of the many-file engine: writes each file's lines as
// they are delivered (one at a time, in path order), then the summary line.
//
// A dry run whose stdout is not a terminal is read by a program (patch, git
// apply): stdout then carries the diff alone, and the lines that tell each
// file's outcome and the summary go to stderr, where nothing a file name
// holds can be taken for a line of the diff.
class Printer final : public batch::Listener {
public:
    Printer(const CommandLine& cl, const TerminalText& terminal)
        : cl_(cl), terminal_(terminal), replace_(cl.action == CommandLine::Action::Replace),
          diff_(terminal, diffForReading(cl.color), colorWanted(cl.color)),
          told_(cl.dryRun && ::isatty(STDOUT_FILENO) != 1 ? stderr : stdout)
    {
    }

    void fileDone(const std::string& path, const textops::Outcome& outcome, const textops::FileDiff& changes) override
    {
        if (cl_.dryRun)
            diff_.write(path, changes, [this](std::string_view text) { write(stdout, text); });
        const std::string name = batch::quotedName(path);
        Piece piece;
        const textops::Report report = textops::report(replace_ ? textops::Operation::Replace : textops::Operation::Append,
                                                       outcome, textops::FrontEnd::ManyFiles);
        const std::string& closing = report.closing;
        if (!report.notice.empty())
            piece.err += "tarn-cli: " + name + ": " + terminal_.toTerminal(report.notice) + "\n";
        if (outcome.failed()) {
            // The two errors that end an operation at once are worded in ASCII.
            const std::string message = report.atOnce ? report.failure : terminal_.toTerminal(report.failure);
            piece.err += "tarn-cli: " + name + ": " + message + "\n";
        } else if (outcome.done() || cl_.verbose) {
            piece.told += name + ": " + terminal_.toTerminal(closing) + "\n";
        }
        write(piece);
    }

    void fileSkipped(const std::string& path, batch::SkipReason reason, int error) override
    {
        if (!cl_.verbose)
            return;
        Piece piece;
        piece.told = batch::quotedName(path) + ": skipped (" + batch::skipReasonName(reason) +
                     (error != 0 ? ": " + terminal_.toTerminal(textops::messages::systemErrorText(error)) : std::string()) +
                     ")\n";
        write(piece);
    }

    void fileFailed(const std::string& path, int error, const std::string& what) override
    {
        Piece piece;
        piece.err = "tarn-cli: " + batch::quotedName(path) + ": " +
                    (error != 0 ? terminal_.toTerminal(textops::messages::systemErrorText(error)) : batch::visibleText(what)) +
                    "\n";
        write(piece);
    }

    void notice(const std::string& path, const std::string& message) override
    {
        Piece piece;
        piece.err = "tarn-cli: " + batch::quotedName(path) + ": " + batch::visibleText(message) + "\n";
        write(piece);
    }

    void waitingForFile(const std::string& path) override
    {
        WaitNotice::tell(terminal_, "tarn-cli: " + batch::quotedName(path) + ": ");
    }

    void finished(const batch::Summary& summary) override
    {
        write(told_, summaryLine(summary, replace_, cl_.dryRun) + "\n");
        if (!stdoutOk_) {
            const std::string msg = std::string("tarn-cli: cannot write the outcome to standard output: ") +
                                    std::strerror(stdoutError_) + "\n";
            std::fwrite(msg.data(), 1, msg.size(), stderr); // the last place to tell it; the status still says what happened
        }
    }

    // Whether everything meant for stdout was written there.
    bool stdoutWritten() const { return stdoutOk_; }

private:
    // What one event brings out: the lines that tell what became of a file,
    // then errors (on stderr).
    struct Piece {
        std::string told;
        std::string err;
    };

    void write(const Piece& piece)
    {
        write(told_, piece.told);
        write(stderr, piece.err);
    }

    void write(std::FILE* stream, std::string_view text)
    {
        if (text.empty())
            return;
        const bool ok = std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
        // stderr is the last place a failure could be told: a failed write there
        // is knowingly ignored; one on stdout is told at the end.
        if (!ok && stream == stdout && stdoutOk_) {
            stdoutOk_ = false;
            stdoutError_ = errno;
        }
    }

    const CommandLine& cl_;
    const TerminalText& terminal_;
    const bool replace_;
    const UnifiedDiff diff_;
    std::FILE* const told_; // where each file's outcome and the summary go
    bool stdoutOk_ = true;
    int stdoutError_ = 0;
};

// Ctrl-C or a SIGTERM during a run stops it the way the window's 停止 does:
// no file is started after it, the file in hand is left as it was, the
// files done (their group committed) are told, then the summary. A second
// such signal ends the program at once, as it would have (work files removed).
std::atomic<bool> stopAsked{false};
volatile sig_atomic_t stopSignal = 0;
struct sigaction beforeInt {};
struct sigaction beforeTerm {};

extern "C" void stopTheRun(int sig)
{
    if (stopSignal != 0) {
        ::sigaction(sig, sig == SIGINT ? &beforeInt : &beforeTerm, nullptr);
        ::raise(sig); // held back until this handler returns, then handled as before
        return;
    }
    stopSignal = sig;
    stopAsked.store(true);
}

// Hears SIGINT and SIGTERM for as long as it lives.
class StopOnSignal {
public:
    StopOnSignal() : int_(SIGINT, beforeInt), term_(SIGTERM, beforeTerm) {}
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    // One signal, heard while this lives; one that is ignored (a job a shell
    // started in the background) stays ignored.
    class One {
    public:
        One(int sig, struct sigaction& before) : sig_(sig), before_(before)
        {
            if (::sigaction(sig, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
                return;
            struct sigaction sa {};
            sa.sa_handler = stopTheRun;
            sigfillset(&sa.sa_mask);
            installed_ = ::sigaction(sig, &sa, nullptr) == 0;
        }
        ~One()
        {
            if (installed_)
                ::sigaction(sig_, &before_, nullptr);
        }
        One(const One&) = delete;
        One& operator=(const One&) = delete;

    private:
        int sig_;
        struct sigaction& before_;
        bool installed_ = false;
    };
    One int_;
    One term_;
};

// The names a list of files holds (`from`: a file, or "-" for standard
// input), one a line or, with `nul`, each ended by a NUL byte (as `git ls-files
// -z` and `find -print0` write them, so that any name can be given). Empty
// names are left out. Throws ListError.
std::vector<std::string> listedNames(const std::string& from, bool nul)
{
    const int fd = from == "-" ? STDIN_FILENO : ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ListError("cannot read the list of files " + batch::quotedName(from) + ": " +
                        std::string(std::strerror(errno)));
    std::string bytes;
    char buf[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            if (fd != STDIN_FILENO)
                ::close(fd);
            throw ListError("cannot read the list of files " + batch::quotedName(from) + ": " + std::strerror(error));
        }
        if (got == 0)
            break;
        bytes.append(buf, static_cast<std::size_t>(got));
    }
    if (fd != STDIN_FILENO)
        ::close(fd);
    std::vector<std::string> names;
    const char end = nul ? '\0' : '\n';
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t stop = bytes.find(end, at);
        if (stop == std::string::npos)
            stop = bytes.size();
        if (stop > at)
            names.emplace_back(bytes, at, stop - at);
        at = stop + 1;
    }
    return names;
}

} // namespace

int runBatch(const CommandLine& cl, const TerminalText& terminal, std::shared_ptr<const textops::RegexSearch> regex)
{
    batch::Settings settings;
    settings.operation =
        cl.action == CommandLine::Action::Replace ? batch::Settings::Operation::Replace : batch::Settings::Operation::Append;
    // Every text is converted before any file is looked at.
    if (settings.operation == batch::Settings::Operation::Replace) {
        settings.find = terminal.toUtf8(cl.find, "FIND");
        settings.replacement = terminal.toUtf8(cl.replace, "REPLACE");
    } else {
        settings.content = terminal.toUtf8(cl.content, "CONTENT");
    }
    settings.regex = std::move(regex);
    settings.textForm = terminal.passesBytes() ? textops::TextForm::AsBytes : textops::TextForm::Utf8;
    settings.paths = cl.paths;
    if (cl.filesFrom) {
        for (std::string& name : listedNames(*cl.filesFrom, cl.nullSeparated))
            settings.files.push_back({std::move(name), {}});
        // An empty list is no request to walk the current folder.
        if (settings.files.empty()) {
            Printer printer(cl, terminal);
            printer.finished(batch::Summary());
            return 1;
        }
    }
    settings.matchCase = cl.matchCase;
    settings.ifAbsent = cl.ifAbsent;
    settings.encoding = cl.encoding;
    settings.maxCount = cl.maxCount;
    settings.asciiFiles = textops::encodingForAsciiFiles(terminal.charset());
    settings.dryRun = cl.dryRun;
    settings.backupSuffix = cl.backupSuffix;
    settings.selection = cl.selection;
    settings.jobs = cl.jobs;

    Printer printer(cl, terminal);
    const textops::Operation operation =
        cl.action == CommandLine::Action::Replace ? textops::Operation::Replace : textops::Operation::Append;
    std::optional<JsonLines> json;
    if (cl.json)
        json.emplace(stdout, operation, cl.dryRun);
    settings.recordLines = cl.json;
    batch::Listener& listener = json ? static_cast<batch::Listener&>(*json) : printer;
    batch::Summary summary;
    {
        StopOnSignal onSignal;
        summary = batch::run(settings, listener, &stopAsked);
    }
    if (json && !json->written())
        return 2; // the records are the product
    // Cut short by a signal: the status says which, as a shell expects. (One
    // that came once every file was handled stopped nothing.)
    if (stopSignal != 0 && summary.stopped())
        return 128 + stopSignal;
    const int status = summary.exitStatus();
    // A dry run's diff is its product: one that could not be written whole is a failure.
    if (cl.dryRun && !printer.stdoutWritten())
        return 2;
    return status;
}

} // namespace cli
