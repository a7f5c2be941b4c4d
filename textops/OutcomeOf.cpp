// outcomeOf(): the one place where the error that ends a file operation becomes its outcome.
#include "textops/OutcomeOf.h"

#include <cerrno>
#include <new>
#include <stdexcept>

#include "textops/base/FileError.h"

namespace textops {

Outcome outcomeOf(const std::function<Outcome()>& operation)
{
    try {
        return operation();
    } catch (const FileError& e) {
        // Whatever step could open no more files, that is what the user must
        // hear, not what the step was for (the file is as it was: a partial
        // append that could not be taken back keeps its own failure).
        const bool noMoreFiles = (e.error() == EMFILE || e.error() == ENFILE) && e.failure() != Failure::AppendUndo;
        Outcome o = Outcome::failedWith(noMoreFiles ? Failure::TooManyOpenFiles : e.failure(), e.what(), e.error());
        o.character = e.character();
        return o;
    } catch (const std::invalid_argument&) {
        return Outcome::failedWith(Failure::InvalidCharacter);
    } catch (const std::bad_alloc&) {
        return Outcome::failedWith(Failure::OutOfMemory);
    }
}

} // namespace textops
