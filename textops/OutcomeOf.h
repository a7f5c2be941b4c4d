// outcomeOf(): the one place where the error that ends a file operation becomes its outcome.
#pragma once

#include <functional>

#include "textops/Outcome.h"

namespace textops {

// Runs a file operation and returns its outcome, or, when an error ends it,
// the outcome that error stands for: a FileError its kind, system call, errno
// and character (Failure::TooManyOpenFiles, whatever the step, when its errno
// is EMFILE or ENFILE); std::invalid_argument (the text rules met bytes that
// are no character of the encoding while ignoring case)
// Failure::InvalidCharacter; std::bad_alloc Failure::OutOfMemory. Any other
// exception is not the engine's and passes on.
Outcome outcomeOf(const std::function<Outcome()>& operation);

} // namespace textops
