#include "cli/Batch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "batch/Batch.h"
#include "cli/SummaryLine.h"
#include "cli/UnifiedDiff.h"
#include "cli/WaitNotice.h"
#include "textops/Report.h"

namespace cli {

namespace {

// tarn-cli's listener of the many-file engine: writes each file's lines as
// they are delivered (one at a time, in path order), then the summary line.
class Printer final : public batch::Listener {
public:
    Printer(const CommandLine& cl, const TerminalText& terminal)
        : cl_(cl), terminal_(terminal), replace_(cl.action == CommandLine::Action::Replace),
          diff_(terminal, diffForReading(cl.color), colorWanted(cl.color))
    {
    }

    void fileDone(const std::string& path, const textops::Outcome& outcome, const batch::FileChanges& changes) override
    {
        if (cl_.dryRun)
            diff_.write(path, changes, [this](std::string_view text) { write(stdout, text); });
        Piece piece;
        const textops::Report report = textops::report(replace_ ? textops::Operation::Replace : textops::Operation::Append,
                                                       outcome, textops::FrontEnd::ManyFiles);
        const std::string& closing = report.closing;
        if (!report.notice.empty())
            piece.err += "tarn-cli: " + path + ": " + terminal_.toTerminal(report.notice) + "\n";
        if (outcome.failed()) {
            // The two errors that end an operation at once are worded in ASCII.
            const std::string message = report.atOnce ? report.failure : terminal_.toTerminal(report.failure);
            piece.err += "tarn-cli: " + path + ": " + message + "\n";
        } else if (outcome.done()) {
            piece.out += path + ": " + terminal_.toTerminal(closing) + "\n";
        } else {
            if (cl_.verbose)
                piece.out += path + ": " + terminal_.toTerminal(closing) + "\n";
        }
        write(piece);
    }

    void fileSkipped(const std::string& path, batch::SkipReason reason, int error) override
    {
        if (!cl_.verbose)
            return;
        Piece piece;
        piece.out = path + ": skipped (" + batch::skipReasonName(reason) +
                    (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) + ")\n";
        write(piece);
    }

    void fileFailed(const std::string& path, int error, const std::string& what) override
    {
        Piece piece;
        piece.err = "tarn-cli: " + path + ": " + (error != 0 ? std::string(std::strerror(error)) : what) + "\n";
        write(piece);
    }

    void notice(const std::string& path, const std::string& message) override
    {
        Piece piece;
        piece.err = "tarn-cli: " + path + ": " + message + "\n";
        write(piece);
    }

    void waitingForFile(const std::string& path) override { WaitNotice::tell(terminal_, "tarn-cli: " + path + ": "); }

    void finished(const batch::Summary& summary) override
    {
        const std::string line = summaryLine(summary, replace_, cl_.dryRun) + "\n";
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0 || !stdoutOk_) {
            const int error = stdoutOk_ ? errno : stdoutError_;
            const std::string msg = std::string("tarn-cli: cannot write the outcome to standard output: ") +
                                    std::strerror(error) + "\n";
            std::fwrite(msg.data(), 1, msg.size(), stderr); // the last place to tell it; the status still says what happened
        }
    }

private:
    // What one event brings out: text for stdout, then for stderr.
    struct Piece {
        std::string out;
        std::string err;
    };

    void write(const Piece& piece)
    {
        write(stdout, piece.out);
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
    bool stdoutOk_ = true;
    int stdoutError_ = 0;
};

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
    settings.matchCase = cl.matchCase;
    settings.ifAbsent = cl.ifAbsent;
    settings.encoding = cl.encoding;
    settings.dryRun = cl.dryRun;
    settings.backupSuffix = cl.backupSuffix;
    settings.selection = cl.selection;
    settings.jobs = cl.jobs;

    Printer printer(cl, terminal);
    return batch::run(settings, printer).exitStatus();
}

} // namespace cli
