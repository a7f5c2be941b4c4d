// report(): what a front end shows of an operation's outcome, worded in one place for the dialog and tarn-cli.
#include "textops/Report.h"

#include "textops/Messages.h"

namespace textops {

namespace {

// The hint of tarn-cli for one file after a failure, where an option helps.
std::string hintFor(Failure failure)
{
    if (failure == Failure::EncodingContradiction)
        return "the encoding was taken from the start of the file; --encoding=gbk or --encoding=utf-8 says which it is";
    return {};
}

// Whether the closing text follows a failure. The dialog has always shown it
// after "Unable to open the file." and for a file that cannot be opened for
// appending, and tarn-cli for one file does the same; a failure told on its
// own needs no closing text that would contradict it ("没有找到字符串" after
// a file whose text was found, or never searched), and a stop the user asked
// for needs none at all. Many files are told by their failure alone.
bool closingAfterFailure(const Outcome& outcome, FrontEnd frontEnd)
{
    switch (frontEnd) {
    case FrontEnd::Dialog:
    case FrontEnd::OneFile:
        return outcome.failure == Failure::CannotOpen || outcome.failure == Failure::AppendOpen;
    case FrontEnd::ManyFiles:
        break;
    }
    return false;
}

} // namespace

Report report(Operation operation, const Outcome& outcome, FrontEnd frontEnd)
{
    Report r;
    r.notice = messages::failureText(outcome.notice, outcome);
    r.closing = operation == Operation::Replace ? messages::replaceClosingText(outcome)
                                                : messages::appendClosingText(outcome);
    if (!outcome.failed())
        return r;
    r.atOnce = outcome.failure == Failure::InvalidCharacter || outcome.failure == Failure::OutOfMemory;
    r.namesFile = outcome.failure == Failure::RegexLimit || outcome.failure == Failure::WholeFileTooLarge;
    // The dialog tells a file that cannot be opened for appending by its
    // closing text alone ("没有追加."); tarn-cli tells why.
    if (frontEnd != FrontEnd::Dialog || outcome.failure != Failure::AppendOpen)
        r.failure = messages::failureText(outcome.failure, outcome);
    if (frontEnd == FrontEnd::OneFile)
        r.hint = hintFor(outcome.failure);
    r.closingShown = closingAfterFailure(outcome, frontEnd);
    return r;
}

} // namespace textops
