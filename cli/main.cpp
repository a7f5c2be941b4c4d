// tarn-cli: find-and-replace and append-unless-present on GBK and UTF-8 text
// files from the command line, one file or many, with the engine the dialog uses.

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "batch/DiffRecorder.h"
#include "batch/QuotedName.h"
#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "cli/JsonLines.h"
#include "cli/ConversionError.h"
#include "cli/PatternError.h"
#include "cli/ProgressLine.h"
#include "cli/StdinSpool.h"
#include "cli/TerminalText.h"
#include "cli/UnifiedDiff.h"
#include "cli/UsageError.h"
#include "cli/WholeWords.h"
#include "cli/WaitNotice.h"
#include "textops/encoding/CodePage.h"
#include "textops/encoding/FileEncoding.h"
#include "textops/FileAppend.h"
#include "textops/FileReplace.h"
#include "textops/RegexReplace.h"
#include "textops/durable/InterruptCleanup.h"
#include "textops/Messages.h"
#include "textops/Outcome.h"
#include "textops/Report.h"
#include "version/Version.h"

namespace {

enum ExitStatus { kDone = 0, kNothing = 1, kFailure = 2 };

// Writes `text` to `stream`; false when the write or the flush fails.
bool writeAll(std::FILE* stream, const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size())
        return false;
    return std::fflush(stream) == 0;
}

void reportError(const std::string& text)
{
    // Nothing is left to tell a failing stderr to: the exit status still says it.
    writeAll(stderr, "tarn-cli: " + text + "\n");
}

// One of the engine's messages on its own line on stderr. stderr is the last
// place a failure could be reported: a write that fails here is knowingly
// ignored.
void tellMessage(const cli::TerminalText& terminal, const std::string& codePageText)
{
    if (!codePageText.empty())
        writeAll(stderr, terminal.toTerminal(codePageText) + "\n");
}

// Prints the outcome text on `stream`. A stdout that cannot be written does
// not change what happened to the file, so the exit status stays that of the
// file; the failure is told on stderr.
void printOutcome(const cli::TerminalText& terminal, const std::string& codePageText, std::FILE* stream)
{
    if (!writeAll(stream, terminal.toTerminal(codePageText) + "\n") && stream == stdout)
        reportError(std::string("cannot write the outcome to standard output: ") + std::strerror(errno));
}

// Tells an outcome as the engine words it for one file (textops/Report.h):
// its messages on stderr, then the closing text on `closingTo`.
int finish(const cli::TerminalText& terminal, const textops::Outcome& outcome, textops::Operation operation,
           const std::string& file, std::FILE* closingTo)
{
    const textops::Report report = textops::report(operation, outcome, textops::FrontEnd::OneFile);
    tellMessage(terminal, report.notice);
    if (report.atOnce)
        writeAll(stderr, report.failure + "\n"); // the framework's own words, in ASCII
    else if (report.namesFile)
        reportError(batch::quotedName(file) + ": " + terminal.toTerminal(report.failure));
    else
        tellMessage(terminal, report.failure);
    if (!report.hint.empty())
        reportError(report.hint);
    if (report.closingShown)
        printOutcome(terminal, report.closing, closingTo);
    if (outcome.failed())
        return kFailure;
    return outcome.done() ? kDone : kNothing;
}

// The regular expression and its replacement, compiled before any file is
// touched; null, after telling what is wrong with them, when they cannot be.
// With -w a fixed text is searched as the regular expression that finds it as
// a whole word, and put in as it stands.
std::shared_ptr<const textops::RegexSearch> compileRegex(const cli::CommandLine& cl, const cli::TerminalText& terminal)
{
    const std::string find = terminal.toUtf8(cl.find, "FIND");
    const std::string replace = terminal.toUtf8(cl.replace, "REPLACE");
    textops::RegexSearch::Settings settings;
    settings.matchCase = cl.matchCase;
    settings.multiline = cl.multiline;
    const textops::TextForm form = terminal.passesBytes() ? textops::TextForm::AsBytes : textops::TextForm::Utf8;
    const std::string pattern = cl.word ? cli::wholeWordPattern(find, cl.regex) : find;
    const std::string replacement = cl.regex ? replace : cli::literalReplacement(replace);
    try {
        return std::make_shared<const textops::RegexSearch>(pattern, replacement, form, settings);
    } catch (const textops::RegexError& e) {
        const bool inPattern = e.text() == textops::RegexError::Text::Pattern;
        // The place in what was typed, not in the whole-word pattern around it.
        const std::size_t shift = inPattern && cl.word ? cli::wholeWordPrefixLength() : 0;
        const textops::RegexError typed(e.text(), e.what(), e.offset() > shift ? e.offset() - shift : 0);
        reportError(cli::patternErrorText(typed, inPattern ? cl.find : cl.replace, inPattern ? find : replace));
    }
    return nullptr;
}

// The changed lines of the one file, for --json.
struct LinesKept final : textops::LineObserver {
    void lineChanged(textops::LineChange change) override { lines.push_back(std::move(change)); }
    std::vector<textops::LineChange> lines;
};

// The one file's outcome as JSON lines on stdout (cli/JsonLines.h), a summary
// of one file included; the exit status as for the texts.
int tellAsJson(const cli::CommandLine& cl, const textops::Outcome& outcome, textops::Operation operation,
               textops::FileDiff diff, std::vector<textops::LineChange> lines)
{
    cli::JsonLines json(stdout, operation, cl.dryRun);
    diff.lines = std::move(lines);
    json.fileDone(cl.file, outcome, diff);
    batch::Summary summary;
    if (outcome.failed())
        summary.failed(cl.file);
    else if (outcome.done())
        summary.changed(outcome.count);
    else
        summary.unchanged();
    json.finished(summary);
    if (!json.written())
        return kFailure;
    if (outcome.failed())
        return kFailure;
    return outcome.done() ? kDone : kNothing;
}

int run(const cli::CommandLine& cl, const cli::TerminalText& terminal)
{
    std::shared_ptr<const textops::RegexSearch> regex;
    if (cl.regex || cl.word) {
        regex = compileRegex(cl, terminal);
        if (!regex)
            return kFailure;
    }
    if (cl.recursive)
        return cli::runBatch(cl, terminal, regex);

    // A filter: standard input is spooled to a temporary file, edited there
    // as any file is (its encoding found from its bytes), and written to
    // standard output; the counts and failures go to stderr.
    const bool filter = cl.file == "-";
    std::optional<cli::StdinSpool> spool;
    if (filter) {
        if (cl.fileImplied && ::isatty(STDIN_FILENO) == 1) {
            reportError(std::string(cl.action == cli::CommandLine::Action::Replace ? "replace takes FILE FIND REPLACE"
                                                                                 : "append takes FILE CONTENT") +
                        ", or reads standard input when that is not a terminal\nTry 'tarn-cli --help' for more information.");
            return kFailure;
        }
        spool.emplace();
        if (!spool->fill(STDIN_FILENO)) {
            reportError("cannot keep standard input in " + batch::quotedName(spool->folder()) + ": " +
                        std::strerror(spool->error()));
            return kFailure;
        }
    }
    const std::string path = filter ? spool->path() : cl.file;

    textops::FileOptions options;
    options.encoding = cl.encoding;
    options.maxCount = cl.maxCount;
    // A file of ASCII bytes only takes the terminal's character set (UTF-8
    // on a usual system); in the C locale, the tool's own, as ever.
    options.asciiFiles = textops::encodingForAsciiFiles(terminal.charset());
    // Texts go to the engine in UTF-8, which it converts into each file's
    // encoding; in the C locale they are bytes to be used as they stand. Every
    // text is converted before the file is looked at, so that a text that
    // cannot be converted leaves the file untouched.
    options.textForm = terminal.passesBytes() ? textops::TextForm::AsBytes : textops::TextForm::Utf8;
    cli::WaitNotice waitNotice(terminal);
    cli::ProgressLine progress(stderr, cli::ProgressLine::stderrIsTerminal(), batch::quotedName(cl.file), &waitNotice);
    options.progress = &progress;
    options.backupSuffix = cl.backupSuffix.value_or("");
    // A filter's work file goes beside its spooled input, not into the current folder.
    options.workFileBesideFile = filter;
    // A dry run shows its diff before the closing text; a file that fails
    // shows none. When stdout is not a terminal a program reads the diff
    // there: the closing text then goes to stderr, and a diff that cannot be
    // written whole fails the run, since the diff is what a dry run makes.
    batch::DiffRecorder recorder;
    if (cl.dryRun)
        options.preview = &recorder;
    LinesKept lines;
    if (cl.json)
        options.lines = &lines;
    std::FILE* const closingTo = filter || (cl.dryRun && ::isatty(STDOUT_FILENO) != 1) ? stderr : stdout;
    auto closeWith = [&](const textops::Outcome& outcome, textops::Operation operation) {
        progress.finish();
        if (cl.json)
            return tellAsJson(cl, outcome, operation, std::move(recorder.diff()), std::move(lines.lines));
        if (filter) {
            const int status = finish(terminal, outcome, operation, cl.file, closingTo);
            // The result is the product: none for a failure, and one that
            // cannot be written whole is a failure too.
            if (outcome.failed())
                return status;
            if (!spool->copyTo(STDOUT_FILENO)) {
                reportError(std::string("cannot write the result to standard output: ") + std::strerror(spool->error()));
                return static_cast<int>(kFailure);
            }
            return status;
        }
        bool written = true;
        if (cl.dryRun && !outcome.failed()) {
            const cli::UnifiedDiff diff(terminal, cli::diffForReading(cl.color), cli::colorWanted(cl.color));
            diff.write(cl.file, recorder.diff(), [&](std::string_view text) {
                written = written && writeAll(stdout, std::string(text));
            });
            if (!written)
                reportError(std::string("cannot write the outcome to standard output: ") + std::strerror(errno));
        }
        const int status = finish(terminal, outcome, operation, cl.file, closingTo);
        return written ? status : kFailure;
    };
    if (cl.action == cli::CommandLine::Action::Replace) {
        if (regex)
            return closeWith(textops::replaceRegexInFile(path, *regex, options), textops::Operation::Replace);
        const std::string find = terminal.toUtf8(cl.find, "FIND");
        const std::string replace = terminal.toUtf8(cl.replace, "REPLACE");
        return closeWith(textops::replaceInFile(path, find, replace, cl.matchCase, options),
                         textops::Operation::Replace);
    }
    const std::string content = terminal.toUtf8(cl.content, "CONTENT");
    return closeWith(textops::appendLine(path, content, cl.ifAbsent, cl.matchCase, options),
                     textops::Operation::Append);
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, ""); // an unknown locale leaves "C": texts then pass as bytes
    // Ctrl-C, a kill or any other signal that ends the program in the middle
    // of a rewrite leaves no work file behind; a file-size limit makes the
    // write fail and the program report it.
    textops::installInterruptCleanup();
    // A reader that went away must not end the program after the file was
    // edited: the failed write of the outcome is reported like any other.
    std::signal(SIGPIPE, SIG_IGN);
    const cli::TerminalText terminal;

    cli::CommandLine cl;
    try {
        cl = cli::CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const cli::UsageError& e) {
        reportError(std::string(e.what()) + "\nTry 'tarn-cli --help' for more information.");
        return kFailure;
    }

    switch (cl.action) {
    case cli::CommandLine::Action::Help:
        return writeAll(stdout, cli::usageText()) ? kDone : kFailure;
    case cli::CommandLine::Action::Version:
        return writeAll(stdout, std::string("tarn-cli ") + kTarnVersion + "\n") ? kDone : kFailure;
    default:
        break;
    }

    try {
        return run(cl, terminal);
    } catch (const cli::ConversionError& e) {
        reportError(std::string(e.what()) + "; nothing was changed");
    } catch (const std::bad_alloc&) {
        writeAll(stderr, std::string(textops::messages::kOutOfMemory) + "\n");
    } catch (const std::exception& e) {
        reportError(e.what());
    }
    return kFailure;
}
