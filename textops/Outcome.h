// Outcome: what one file operation came to: done, nothing done, or failed, with the count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "textops/base/Failure.h"
#include "textops/base/FileStamp.h"
#include "textops/durable/FlushTicket.h"
#include "textops/encoding/Encoding.h"
#include "textops/encoding/Utf16Order.h"

namespace textops {

// What one file operation came to. Every operation returns one; the dialog and
// tarn-cli pick their texts from it (textops/Messages.h).
struct Outcome {
    enum class Status {
        Done,    // something was replaced, or the content was appended
        NotDone, // nothing was found, or the content is there already
        Failed,  // refused or failed: the file is as it was
    };

    Status status = Status::NotDone;
    // Replacements made (replace), 1 or 0 (append).
    std::int64_t count = 0;
    Failure failure = Failure::None;
    // The system call and errno behind the failure, where there is one.
    std::string call;
    int error = 0;
    // A failure told on the way that did not stop the operation: the file
    // could not be read for the presence check, and the append went ahead.
    Failure notice = Failure::None;
    // The work file that the rewrite used (a replace that got that far): its
    // name in the current folder, or its path in the file's folder.
    std::string workFile;
    // The encoding the file was read in, once it was known; for a UTF-16
    // file, UTF-8, the form its text was read and matched in.
    const Encoding* encoding = nullptr;
    // A UTF-16 file's byte order, once the file was known to be one.
    std::optional<Utf16Order> utf16;
    // The file as it was opened (once locked), when it was.
    FileStamp stamp;
    // The character that a typed text holds and the file's encoding cannot.
    char32_t character = 0;
    // With a FlushGroup: the rewrite is committed with its group; the file
    // is to be reported only once FlushGroup::waitFor() has returned for this
    // ticket (done), or thrown (failed, the file as it was).
    FlushTicket flushTicket;

    bool done() const { return status == Status::Done; }
    bool failed() const { return status == Status::Failed; }

    static Outcome made(std::int64_t count)
    {
        Outcome o;
        o.status = count > 0 ? Status::Done : Status::NotDone;
        o.count = count;
        return o;
    }
    static Outcome failedWith(Failure failure, std::string call = {}, int error = 0)
    {
        Outcome o;
        o.status = Status::Failed;
        o.failure = failure;
        o.call = std::move(call);
        o.error = error;
        return o;
    }
};

} // namespace textops
