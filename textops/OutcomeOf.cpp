// outcomeOf(): the one place where the error that ends a file operation becomes its outcome.
#include "textops/OutcomeOf.h"

#include <new>
#include <stdexcept>

#include "textops/FileError.h"

namespace textops {

Outcome outcomeOf(const std::function<Outcome()>& operation)
{
    try {
        return operation();
    } catch (const FileError& e) {
        Outcome o = Outcome::failedWith(e.failure(), e.what(), e.error());
        o.character = e.character();
        return o;
    } catch (const std::invalid_argument&) {
        return Outcome::failedWith(Failure::InvalidCharacter);
    } catch (const std::bad_alloc&) {
        return Outcome::failedWith(Failure::OutOfMemory);
    }
}

} // namespace textops
