// tarn-cli: find-and-replace and append-unless-present on a code-page 936 text
// file from the command line, with the engine the dialog uses.

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/ConversionError.h"
#include "cli/OutcomeTexts.h"
#include "cli/StderrSink.h"
#include "cli/TerminalText.h"
#include "cli/UsageError.h"
#include "textops/InterruptCleanup.h"
#include "textops/MbText.h"
#include "textops/TextFileEditor.h"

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

// Prints the outcome text on stdout. A stdout that cannot be written does not
// change what happened to the file, so the exit status stays that of the file;
// the failure is told on stderr.
void printOutcome(const cli::TerminalText& terminal, const std::string& codePageText)
{
    if (!writeAll(stdout, terminal.toTerminal(codePageText) + "\n"))
        reportError(std::string("cannot write the outcome to standard output: ") + std::strerror(errno));
}

int run(const cli::CommandLine& cl, const cli::TerminalText& terminal)
{
    // Every text is converted before the file is looked at, so that a text
    // that cannot be converted leaves the file untouched.
    std::string find, replace, content;
    if (cl.action == cli::CommandLine::Action::Replace) {
        find = terminal.toCodePage(cl.find, "FIND");
        replace = terminal.toCodePage(cl.replace, "REPLACE");
    } else {
        content = terminal.toCodePage(cl.content, "CONTENT");
    }

    cli::StderrSink sink(terminal);
    CTextFileEditor editor(sink);
    const int matchCase = cl.matchCase ? 1 : 0;

    if (cl.action == cli::CommandLine::Action::Replace) {
        const std::int64_t count = editor.ReplaceInFile(cl.file, find, replace, matchCase);
        if (count > 0) {
            printOutcome(terminal, textops::decimal(static_cast<std::uint64_t>(count)) + cli::texts::kReplacedSuffix);
            return kDone;
        }
        // The dialog says "not found" after a failure too; the status tells them apart.
        printOutcome(terminal, cli::texts::kNotFound);
        return editor.Failed() ? kFailure : kNothing;
    }

    const int appended = editor.AppendLine(cl.file, content, cl.ifAbsent ? 1 : 0, matchCase);
    if (appended != 0) {
        printOutcome(terminal, cli::texts::kAppended);
        return kDone;
    }
    printOutcome(terminal, cli::texts::kNotAppended);
    // "Not appended" is only an answer when the content was found, which the
    // engine tells without a message; a file that cannot be opened for
    // appending gives a plain 0 as well (the dialog shows nothing more for
    // it), and that is a failure.
    const bool found = cl.ifAbsent && sink.count() == 0;
    return editor.Failed() || !found ? kFailure : kNothing;
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, ""); // an unknown locale leaves "C": texts then pass as bytes
    // Ctrl-C or a kill in the middle of a rewrite leaves no work file behind.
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
        return writeAll(stdout, "tarn-cli " TARN_VERSION "\n") ? kDone : kFailure;
    default:
        break;
    }

    // The engine's two errors end the operation with the file unchanged; they
    // are told the way the dialog tells them.
    try {
        return run(cl, terminal);
    } catch (const cli::ConversionError& e) {
        reportError(std::string(e.what()) + "; nothing was changed");
    } catch (const std::invalid_argument&) {
        writeAll(stderr, std::string(cli::texts::kImproperArgument) + "\n");
    } catch (const std::bad_alloc&) {
        writeAll(stderr, std::string(cli::texts::kOutOfMemory) + "\n");
    } catch (const std::exception& e) {
        reportError(e.what());
    }
    return kFailure;
}
