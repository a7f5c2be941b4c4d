#include "textops/Messages.h"

#include <cstdint>

#include "textops/MbText.h"

namespace textops::messages {

const char* failureMessage(Failure failure)
{
    switch (failure) {
    case Failure::None:
    case Failure::AppendOpen:
    case Failure::Cancelled:
        return nullptr;
    case Failure::CannotOpen:
        return kUnableToOpen;
    case Failure::Utf16File:
        return kUtf16File;
    case Failure::InvalidCharacter:
        return kImproperArgument;
    case Failure::OutOfMemory:
        return kOutOfMemory;
    case Failure::NeverEnds:
        return kNeverEnds;
    case Failure::WorkFile:
        return kWorkFileFailed;
    case Failure::Read:
        return kReadFailed;
    case Failure::Commit:
        return kReplaceFailed;
    case Failure::NotWritable:
        return kNotWritable;
    case Failure::AppendWrite:
        return kAppendFailed;
    }
    return nullptr;
}

std::string replaceClosingText(const Outcome& outcome)
{
    if (outcome.done())
        return decimal(static_cast<std::uint64_t>(outcome.count)) + kReplacedSuffix;
    return kNotFound;
}

std::string appendClosingText(const Outcome& outcome)
{
    return outcome.done() ? kAppended : kNotAppended;
}

} // namespace textops::messages
