// Messages: every text the dialog and tarn-cli show for an operation, in code-page-936 bytes.
#include "textops/Messages.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "textops/MbText.h"

namespace textops::messages {

std::string failureText(Failure failure, const Outcome& outcome)
{
    const std::string encoding = outcome.encoding != nullptr ? outcome.encoding->iconvName() : "";
    switch (failure) {
    case Failure::None:
    case Failure::Cancelled:
        return {};
    case Failure::CannotOpen:
        return kUnableToOpen;
    case Failure::Utf16File:
        return kUtf16File;
    case Failure::Utf16Malformed:
        return kUtf16Malformed;
    case Failure::InvalidCharacter:
        return kImproperArgument;
    case Failure::OutOfMemory:
        return kOutOfMemory;
    case Failure::NeverEnds:
        return kNeverEnds;
    case Failure::WorkFile:
        return kWorkFileFailed;
    case Failure::TempFolder:
        return kTempFolderFailed;
    case Failure::Read:
        return kReadFailed;
    case Failure::Commit:
        return kReplaceFailed;
    case Failure::NotWritable:
        return kNotWritable;
    case Failure::AppendOpen:
        return kAppendOpenFailed;
    case Failure::AppendWrite:
        return kAppendFailed;
    case Failure::EncodingContradiction:
        return kEncodingContradiction;
    case Failure::NotValidInEncoding:
        return kNotValidHead + encoding + kNotValidTail;
    case Failure::TextNotRepresentable: {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04lX", static_cast<unsigned long>(outcome.character));
        return kTextNotRepresentableHead + encoding + kTextNotRepresentableMiddle + code + kTextNotRepresentableTail;
    }
    case Failure::TextInvalid:
        return kTextInvalidHead + encoding + kTextInvalidTail;
    case Failure::AppendUndo:
        return kAppendUndoFailed;
    case Failure::Backup:
        return kBackupFailed;
    case Failure::Changed:
        return kChanged;
    case Failure::Locked:
        return kLocked;
    case Failure::WorkFileReplaced:
        return kWorkFileReplaced;
    case Failure::TooManyOpenFiles:
        return outcome.error == ENFILE ? kTooManyOpenFilesInSystem : kTooManyOpenFiles;
    case Failure::RegexLimit:
        return kRegexLimit;
    case Failure::WholeFileTooLarge:
        return kWholeFileTooLarge;
    case Failure::Stale:
        return kStale;
    }
    return {};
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
