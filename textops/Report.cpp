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
// appending; a failure that it tells in a box of its own needs no second box
// that would contradict it, and a stop the user asked for needs none at all.
// A replacement refused because it would never end was found, not missing:
// "没有找到字符串" after it would say the opposite, anywhere.
bool closingAfterFailure(const Outcome& outcome, FrontEnd frontEnd, bool atOnce)
{
    switch (frontEnd) {
    case FrontEnd::Dialog:
        return outcome.failure == Failure::CannotOpen || outcome.failure == Failure::AppendOpen;
    case FrontEnd::OneFile:
        return !atOnce && outcome.failure != Failure::NeverEnds;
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
    r.closingShown = closingAfterFailure(outcome, frontEnd, r.atOnce);
    return r;
}

} // namespace textops
